// The bridge's state, on its state queue: devices, tunnels and retries.

#include <sys/socket.h>
#include <unistd.h>

#include "companion/network/USBMuxBridgeImpl.h"
#include "platform/Logging.h"

namespace ravu {

void USBMuxBridge::Impl::startNow() {
    if (m_isRunning) return;
    m_isRunning = true;
    const std::uint64_t generation = ++m_generation;
    m_workers.spawn("usbmux.listen", [this, generation] { listenerLoop(generation); });
}

void USBMuxBridge::Impl::stopNow() {
    if (!m_isRunning) return;
    m_isRunning = false;
    // Shut down only: the listener thread owns the descriptor and closes it once its read fails,
    // so the number is never closed twice or under another stream.
    if (m_listenerFD >= 0) ::shutdown(m_listenerFD, SHUT_RDWR);
    m_listenerFD = -1;
    forgetDevices();
    m_workers.interruptSleeps();
    reportAttachedCount();
}

void USBMuxBridge::Impl::handleDeviceAttached(std::int64_t deviceID, std::uint64_t generation) {
    if (!m_isRunning || generation != m_generation) return;
    if (!m_attachedDeviceIDs.insert(deviceID).second) return;
    qCInfo(lcUsb, "Physical USB iOS/iPadOS device attached (DeviceID %lld)", static_cast<long long>(deviceID));
    reportAttachedCount();
    attemptConnectOrScheduleRetry(deviceID);
}

void USBMuxBridge::Impl::handleDeviceDetached(std::int64_t deviceID, std::uint64_t generation) {
    if (generation != m_generation) return;
    m_attachedDeviceIDs.erase(deviceID);
    m_activeTunnels.erase(deviceID);
    cancelRetryTimer(deviceID);
    qCInfo(lcUsb, "USB device detached (DeviceID %lld)", static_cast<long long>(deviceID));
    reportAttachedCount();
}

void USBMuxBridge::Impl::attemptConnectOrScheduleRetry(std::int64_t deviceID) {
    if (!m_isRunning || !m_attachedDeviceIDs.contains(deviceID) || m_activeTunnels.contains(deviceID)) return;
    cancelRetryTimer(deviceID);
    m_workers.spawn("usbmux.connect", [this, deviceID] {
        const std::optional<int> fd = connectToDevice(deviceID);
        m_stateQueue.post([weak = weak_from_this(), deviceID, fd] {
            const auto self = weak.lock();
            if (!self) {
                if (fd) ::close(*fd);
            } else if (!fd) {
                self->scheduleRetry(deviceID, self->m_timings.retryAfterFailedConnect);
            } else {
                self->adoptTunnel(deviceID, *fd);
            }
        });
    });
}

// A second attempt for the same device may succeed after the first: only one tunnel is kept.
void USBMuxBridge::Impl::adoptTunnel(std::int64_t deviceID, int fd) {
    if (!m_isRunning || !m_attachedDeviceIDs.contains(deviceID) || m_activeTunnels.contains(deviceID) ||
        !m_onUSBChannelOpened) {
        ::close(fd);
        return;
    }
    const std::uint64_t tunnel = m_nextTunnel++;
    m_activeTunnels[deviceID] = tunnel;
    cancelRetryTimer(deviceID);
    qCInfo(lcUsb, "Opened wired USB tunnel to DeviceID %lld on port %hu", static_cast<long long>(deviceID),
           m_targetPort);
    auto channel = USBFileDescriptorChannel::create(fd, deviceID, [weak = weak_from_this(), deviceID, tunnel] {
        if (const auto self = weak.lock())
            self->onState([deviceID, tunnel](Impl& bridge) { bridge.handleTunnelClosed(deviceID, tunnel); });
    });
    m_onUSBChannelOpened(std::move(channel));
}

void USBMuxBridge::Impl::handleTunnelClosed(std::int64_t deviceID, std::uint64_t tunnel) {
    const auto active = m_activeTunnels.find(deviceID);
    if (active != m_activeTunnels.end()) {
        if (active->second != tunnel) return;  // an older tunnel; the device's current one lives on
        m_activeTunnels.erase(active);
    }
    if (m_isRunning && m_attachedDeviceIDs.contains(deviceID))
        scheduleRetry(deviceID, m_timings.retryAfterTunnelClosed);
}

void USBMuxBridge::Impl::scheduleRetry(std::int64_t deviceID, std::chrono::milliseconds delay) {
    if (!m_isRunning || !m_attachedDeviceIDs.contains(deviceID) || m_activeTunnels.contains(deviceID)) return;
    cancelRetryTimer(deviceID);
    m_retryTimers[deviceID] = m_stateQueue.postAfter(delay, [weak = weak_from_this(), deviceID] {
        if (const auto self = weak.lock()) {
            self->m_retryTimers.erase(deviceID);
            self->attemptConnectOrScheduleRetry(deviceID);
        }
    });
}

void USBMuxBridge::Impl::cancelRetryTimer(std::int64_t deviceID) {
    const auto it = m_retryTimers.find(deviceID);
    if (it == m_retryTimers.end()) return;
    m_stateQueue.cancelTimer(it->second);
    m_retryTimers.erase(it);
}

void USBMuxBridge::Impl::forgetDevices() {
    for (const auto& [deviceID, timer] : m_retryTimers) m_stateQueue.cancelTimer(timer);
    m_retryTimers.clear();
    m_attachedDeviceIDs.clear();
    m_activeTunnels.clear();
}

void USBMuxBridge::Impl::reportAttachedCount() const {
    if (m_onAttachedCountChanged) m_onAttachedCountChanged(static_cast<std::int64_t>(m_attachedDeviceIDs.size()));
}

}  // namespace ravu
