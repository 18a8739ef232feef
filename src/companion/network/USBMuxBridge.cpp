#include "companion/network/USBMuxBridge.h"

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "companion/ApplicationIdentifier.h"
#include "companion/network/PollQueue.h"
#include "platform/Logging.h"

namespace ravu {

// Lock order: the state queue's tasks may take m_workersMutex; nothing waits on the state queue
// while holding it.
class USBMuxBridge::Impl : public std::enable_shared_from_this<Impl> {
public:
    Impl(std::uint16_t targetPort, std::string socketPath, USBMuxBridgeTimings timings)
        : m_targetPort(targetPort),
          m_socketPath(std::move(socketPath)),
          m_timings(timings),
          m_stateQueue(std::string(kReverseDomainPrefix) + ".usbmux.state") {}

    void setOnAttachedCountChanged(AttachedCountChanged callback) {
        onState([callback = std::move(callback)](Impl& self) { self.m_onAttachedCountChanged = callback; });
    }
    void setOnUSBChannelOpened(ChannelOpened callback) {
        onState([callback = std::move(callback)](Impl& self) { self.m_onUSBChannelOpened = callback; });
    }
    void start() {
        onState([](Impl& self) { self.startNow(); });
    }
    void stop() {
        onState([](Impl& self) { self.stopNow(); });
    }
    void shutdown();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    // Queues work on the state queue that runs only while the bridge exists.
    void onState(std::function<void(Impl&)> work) {
        m_stateQueue.post([weak = weak_from_this(), work = std::move(work)] {
            if (const auto self = weak.lock()) work(*self);
        });
    }

    // State queue.
    void startNow();
    void stopNow();
    void handleDeviceAttached(std::int64_t deviceID, std::uint64_t generation);
    void handleDeviceDetached(std::int64_t deviceID, std::uint64_t generation);
    void attemptConnectOrScheduleRetry(std::int64_t deviceID);
    void adoptTunnel(std::int64_t deviceID, int fd);
    void handleTunnelClosed(std::int64_t deviceID, std::uint64_t tunnel);
    void scheduleRetry(std::int64_t deviceID, std::chrono::milliseconds delay);
    void cancelRetryTimer(std::int64_t deviceID);
    void forgetDevices();
    void reportAttachedCount() const;

    // Listener and attempt threads.
    void listenerLoop(std::uint64_t generation);
    bool isCurrentLoop(std::uint64_t generation);
    bool adoptListener(int fd, std::uint64_t generation);
    bool sendListen(int fd);
    void readEvents(int fd, std::uint64_t generation);
    void releaseListener(int fd);
    AttachedCountChanged releaseListenerAfterLoss(int fd, std::uint64_t generation);
    std::optional<int> connectToDevice(std::int64_t deviceID);
    bool request(int fd, const PlistDictionary& body);

    // Any thread.
    void spawn(const char* threadName, std::function<void()> body);
    void sleepFor(std::chrono::milliseconds delay);
    void interruptSleeps();
    bool trackAttempt(int fd);
    void untrackAttempt(int fd);

    const std::uint16_t m_targetPort;
    const std::string m_socketPath;
    const USBMuxBridgeTimings m_timings;

    // State queue only.
    bool m_isRunning = false;
    std::uint64_t m_generation = 0;  // one per start(): a loop of an earlier start leaves the state alone
    int m_listenerFD = -1;
    std::set<std::int64_t> m_attachedDeviceIDs;
    // Device ID to the tunnel opened for it: the close report of a tunnel left over from a lost
    // daemon connection must not unmark the device's newer tunnel.
    std::map<std::int64_t, std::uint64_t> m_activeTunnels;
    std::uint64_t m_nextTunnel = 1;
    std::map<std::int64_t, PollQueue::TimerId> m_retryTimers;
    AttachedCountChanged m_onAttachedCountChanged;
    ChannelOpened m_onUSBChannelOpened;

    std::atomic<std::uint32_t> m_nextTag{1};  // any thread; wraps from 4,294,967,295 to 0

    std::mutex m_workersMutex;
    std::condition_variable m_sleepEnded;
    std::uint64_t m_sleepInterruptions = 0;
    bool m_shuttingDown = false;
    std::vector<Worker> m_workers;
    std::set<int> m_attemptFDs;

    PollQueue m_stateQueue;
};

// ---- state queue -------------------------------------------------------------------------------

void USBMuxBridge::Impl::startNow() {
    if (m_isRunning) return;
    m_isRunning = true;
    const std::uint64_t generation = ++m_generation;
    spawn("usbmux.listen", [this, generation] { listenerLoop(generation); });
}

void USBMuxBridge::Impl::stopNow() {
    if (!m_isRunning) return;
    m_isRunning = false;
    // Shut down only: the listener thread owns the descriptor and closes it once its read fails,
    // so the number is never closed twice or under another stream.
    if (m_listenerFD >= 0) ::shutdown(m_listenerFD, SHUT_RDWR);
    m_listenerFD = -1;
    forgetDevices();
    interruptSleeps();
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
    spawn("usbmux.connect", [this, deviceID] {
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

// ---- listener thread ---------------------------------------------------------------------------

// Rounds: connect, Listen, read events until the connection fails, forget, pause, again.
void USBMuxBridge::Impl::listenerLoop(std::uint64_t generation) {
    while (isCurrentLoop(generation)) {
        const std::optional<int> fd = USBMuxProtocol::openUnixSocket(m_socketPath, m_timings.replyTimeout);
        if (!fd) {
            sleepFor(m_timings.reconnectAfterFailure);
            continue;
        }
        if (!adoptListener(*fd, generation)) {
            ::close(*fd);
            return;
        }
        if (!sendListen(*fd)) {
            releaseListener(*fd);
            ::close(*fd);
            sleepFor(m_timings.reconnectAfterFailure);
            continue;
        }
        qCInfo(lcUsb, "USB monitor active on %s (port %hu)", m_socketPath.c_str(), m_targetPort);
        readEvents(*fd, generation);
        const AttachedCountChanged report = releaseListenerAfterLoss(*fd, generation);
        ::close(*fd);
        if (report) report(0);
        sleepFor(m_timings.reconnectAfterLoss);
    }
}

bool USBMuxBridge::Impl::isCurrentLoop(std::uint64_t generation) {
    bool current = false;
    m_stateQueue.sync([&] { current = m_isRunning && generation == m_generation; });
    return current;
}

bool USBMuxBridge::Impl::adoptListener(int fd, std::uint64_t generation) {
    bool adopted = false;
    m_stateQueue.sync([&] {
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
    m_stateQueue.sync([&] {
        if (m_listenerFD == fd) m_listenerFD = -1;
    });
}

// Gives the count callback when this loop's connection was the bridge's, after forgetting every
// device; nothing when a newer start() owns the state now.
USBMuxBridge::AttachedCountChanged USBMuxBridge::Impl::releaseListenerAfterLoss(int fd, std::uint64_t generation) {
    AttachedCountChanged report;
    m_stateQueue.sync([&] {
        if (m_listenerFD == fd) m_listenerFD = -1;
        if (generation != m_generation) return;
        forgetDevices();
        report = m_onAttachedCountChanged;
    });
    return report;
}

// ---- attempt threads ---------------------------------------------------------------------------

std::optional<int> USBMuxBridge::Impl::connectToDevice(std::int64_t deviceID) {
    const std::optional<int> fd = USBMuxProtocol::openUnixSocket(m_socketPath, m_timings.replyTimeout);
    if (!fd) return std::nullopt;
    if (!trackAttempt(*fd)) {
        ::close(*fd);
        return std::nullopt;
    }
    const bool connected = request(*fd, USBMuxProtocol::connectRequest(deviceID, m_targetPort));
    untrackAttempt(*fd);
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

// ---- any thread --------------------------------------------------------------------------------

void USBMuxBridge::Impl::spawn(const char* threadName, std::function<void()> body) {
    std::lock_guard lock(m_workersMutex);
    if (m_shuttingDown) return;
    std::erase_if(m_workers, [](Worker& worker) {
        if (!*worker.finished) return false;
        worker.thread.join();
        return true;
    });
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([threadName, body = std::move(body), finished] {
        pthread_setname_np(pthread_self(), threadName);
        body();
        *finished = true;
    });
    m_workers.push_back({std::move(thread), std::move(finished)});
}

void USBMuxBridge::Impl::sleepFor(std::chrono::milliseconds delay) {
    std::unique_lock lock(m_workersMutex);
    const std::uint64_t seen = m_sleepInterruptions;
    m_sleepEnded.wait_for(lock, delay, [&] { return m_shuttingDown || m_sleepInterruptions != seen; });
}

void USBMuxBridge::Impl::interruptSleeps() {
    {
        std::lock_guard lock(m_workersMutex);
        ++m_sleepInterruptions;
    }
    m_sleepEnded.notify_all();
}

bool USBMuxBridge::Impl::trackAttempt(int fd) {
    std::lock_guard lock(m_workersMutex);
    if (m_shuttingDown) return false;
    m_attemptFDs.insert(fd);
    return true;
}

void USBMuxBridge::Impl::untrackAttempt(int fd) {
    std::lock_guard lock(m_workersMutex);
    m_attemptFDs.erase(fd);
}

// Ends every thread: stops without telling anyone, cuts the daemon connections the threads
// block on, wakes their pauses and waits for them.
void USBMuxBridge::Impl::shutdown() {
    m_stateQueue.sync([this] {
        m_onAttachedCountChanged = nullptr;
        m_onUSBChannelOpened = nullptr;
        stopNow();
        ++m_generation;
    });
    std::vector<Worker> workers;
    {
        std::lock_guard lock(m_workersMutex);
        m_shuttingDown = true;
        for (const int fd : m_attemptFDs) ::shutdown(fd, SHUT_RDWR);
        workers.swap(m_workers);
    }
    m_sleepEnded.notify_all();
    for (Worker& worker : workers) worker.thread.join();
}

// ---- facade ------------------------------------------------------------------------------------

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
