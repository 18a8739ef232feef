// The bridge's blocking threads: the listener, which keeps one daemon connection in listen mode,
// and the attempts, each opening one tunnel to a device.

#include <unistd.h>

#include <filesystem>

#include "companion/network/USBMuxBridgeImpl.h"
#include "platform/Logging.h"
#include "platform/files/PathWatch.h"

namespace ravu {

// Rounds: connect, Listen, read events until the connection fails, forget, pause, again.
void USBMuxBridge::Impl::listenerLoop(std::uint64_t generation) {
    bool socketJustChanged = false;
    for (;;) {
        const std::uint64_t interruptions = m_workers.interruptions();
        if (!isCurrentLoop(generation)) return;
        // Watched before the try, so that a socket made in between is not missed.
        platform::PathWatch socketWatch(m_socketPath);
        const std::optional<int> fd = USBMuxProtocol::openUnixSocket(m_socketPath, m_timings.replyTimeout);
        if (!fd) {
            socketJustChanged = waitForDaemon(socketWatch, interruptions, socketJustChanged);
            continue;
        }
        socketJustChanged = false;
        if (!adoptListener(*fd, generation)) {
            ::close(*fd);
            return;
        }
        if (!sendListen(*fd)) {
            releaseListener(*fd);
            ::close(*fd);
            m_workers.sleepFor(m_timings.reconnectAfterFailure);
            continue;
        }
        qCInfo(lcUsb, "USB monitor active on %s (port %hu)", m_socketPath.c_str(), m_targetPort);
        readEvents(*fd, generation);
        const AttachedCountChanged report = releaseListenerAfterLoss(*fd, generation);
        ::close(*fd);
        if (report) report(0);
        m_workers.sleepFor(m_timings.reconnectAfterLoss);
    }
}

// No daemon answers: nothing is tried again until its socket's path changes (a socket left by a
// daemon that is gone refuses, and a new daemon makes its own). Right after a change the daemon
// may not listen on the socket it made yet, so that try is repeated soon. True when the path
// changed.
bool USBMuxBridge::Impl::waitForDaemon(platform::PathWatch& socketWatch, std::uint64_t interruptions,
                                       bool socketJustChanged) {
    std::error_code error;
    if (socketWatch.descriptor() < 0 || (socketJustChanged && std::filesystem::exists(m_socketPath, error))) {
        m_workers.sleepFor(m_timings.reconnectAfterFailure);
        return false;
    }
    while (m_workers.waitReadable(socketWatch.descriptor(), interruptions, m_timings.lookAgainForDaemon)) {
        if (socketWatch.takeChanges()) return true;
    }
    return false;
}

bool USBMuxBridge::Impl::isCurrentLoop(std::uint64_t generation) {
    bool current = false;
    m_stateQueue.runAndWait([&] { current = m_isRunning && generation == m_generation; });
    return current;
}

bool USBMuxBridge::Impl::adoptListener(int fd, std::uint64_t generation) {
    bool adopted = false;
    m_stateQueue.runAndWait([&] {
        adopted = m_isRunning && generation == m_generation;
        if (adopted) m_listenerFD = fd;
    });
    return adopted;
}

bool USBMuxBridge::Impl::sendListen(int fd) {
    if (!request(fd, USBMuxProtocol::listenRequest())) return false;
    USBMuxProtocol::setReceiveTimeout(fd, std::chrono::milliseconds::zero());  // events may be hours apart
    return true;
}

void USBMuxBridge::Impl::readEvents(int fd, std::uint64_t generation) {
    while (const auto event = USBMuxProtocol::readPlistPacket(fd)) {
        const auto deviceID = event->integer("DeviceID");
        if (!deviceID || *deviceID < 0) continue;
        const auto type = event->string("MessageType");
        if (type == "Attached") {
            const auto properties = event->dictionary("Properties");
            const auto connection = properties ? properties->string("ConnectionType") : std::nullopt;
            if (connection && *connection != "USB") continue;  // attached over the network
            onState([id = *deviceID, generation](Impl& self) { self.handleDeviceAttached(id, generation); });
        } else if (type == "Detached") {
            onState([id = *deviceID, generation](Impl& self) { self.handleDeviceDetached(id, generation); });
        }
    }
}

void USBMuxBridge::Impl::releaseListener(int fd) {
    m_stateQueue.runAndWait([&] {
        if (m_listenerFD == fd) m_listenerFD = -1;
    });
}

// Gives the count callback when this loop's connection was the bridge's, after forgetting every
// device; nothing when a newer start() owns the state now.
USBMuxBridge::AttachedCountChanged USBMuxBridge::Impl::releaseListenerAfterLoss(int fd, std::uint64_t generation) {
    AttachedCountChanged report;
    m_stateQueue.runAndWait([&] {
        if (m_listenerFD == fd) m_listenerFD = -1;
        if (generation != m_generation) return;
        forgetDevices();
        report = m_onAttachedCountChanged;
    });
    return report;
}

std::optional<int> USBMuxBridge::Impl::connectToDevice(std::int64_t deviceID) {
    const std::optional<int> fd = USBMuxProtocol::openUnixSocket(m_socketPath, m_timings.replyTimeout);
    if (!fd) return std::nullopt;
    if (!m_workers.trackAttempt(*fd)) {
        ::close(*fd);
        return std::nullopt;
    }
    const bool connected = request(*fd, USBMuxProtocol::connectRequest(deviceID, m_targetPort));
    m_workers.untrackAttempt(*fd);
    if (!connected) {
        ::close(*fd);
        return std::nullopt;
    }
    return fd;  // from now on it carries the device port's bytes
}

// Writes one request with a fresh tag and reads the reply; true when the daemon said yes.
bool USBMuxBridge::Impl::request(int fd, const PlistDictionary& body) {
    const auto packet = USBMuxProtocol::encodePlistPacket(body, m_nextTag++);
    if (!packet || !USBMuxProtocol::writeAll(fd, *packet)) return false;
    const auto reply = USBMuxProtocol::readPlistPacket(fd);
    return reply && USBMuxProtocol::isSuccessReply(*reply);
}

}  // namespace ravu
