#include "companion/network/USBMuxBridge.h"

#include "companion/network/USBMuxBridgeImpl.h"

namespace ravu {

// Ends every thread: stops without telling anyone, cuts the daemon connections the threads
// block on, wakes their pauses and waits for them.
void USBMuxBridge::Impl::shutdown() {
    m_stateQueue.runAndWait([this] {
        m_onAttachedCountChanged = nullptr;
        m_onUSBChannelOpened = nullptr;
        stopNow();
        ++m_generation;
    });
    m_workers.shutdown();
}

USBMuxBridge::USBMuxBridge(std::uint16_t targetPort, std::string daemonSocketPath, USBMuxBridgeTimings timings)
    : m_impl(std::make_shared<Impl>(targetPort, std::move(daemonSocketPath), timings)) {}

USBMuxBridge::~USBMuxBridge() { m_impl->shutdown(); }

void USBMuxBridge::setOnAttachedCountChanged(AttachedCountChanged callback) {
    m_impl->setOnAttachedCountChanged(std::move(callback));
}

void USBMuxBridge::setOnUSBChannelOpened(ChannelOpened callback) { m_impl->setOnUSBChannelOpened(std::move(callback)); }

void USBMuxBridge::start() { m_impl->start(); }

void USBMuxBridge::stop() { m_impl->stop(); }

}  // namespace ravu
