#pragma once

// The bridge's inner object, shared by the files of its threads: USBMuxBridge.cpp (the owner's),
// USBMuxBridgeState.cpp (the state queue) and USBMuxBridgeThreads.cpp (listener and attempts).

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "companion/ApplicationIdentifier.h"
#include "companion/network/PollQueue.h"
#include "companion/network/USBMuxBridge.h"
#include "companion/network/USBMuxWorkers.h"

namespace ravu {
namespace platform {
class PathWatch;
}

// Lock order: the state queue's tasks may take the workers' lock; nothing waits on the state
// queue while holding it.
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
    // Queues work on the state queue that runs only while the bridge exists.
    void onState(std::function<void(Impl&)> work) {
        m_stateQueue.post([weak = weak_from_this(), work = std::move(work)] {
            if (const auto self = weak.lock()) work(*self);
        });
    }

    // State queue (USBMuxBridgeState.cpp).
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

    // Listener and attempt threads (USBMuxBridgeThreads.cpp).
    void listenerLoop(std::uint64_t generation);
    bool waitForDaemon(platform::PathWatch& socketWatch, std::uint64_t interruptions, bool socketJustChanged);
    bool isCurrentLoop(std::uint64_t generation);
    bool adoptListener(int fd, std::uint64_t generation);
    bool sendListen(int fd);
    void readEvents(int fd, std::uint64_t generation);
    void releaseListener(int fd);
    AttachedCountChanged releaseListenerAfterLoss(int fd, std::uint64_t generation);
    std::optional<int> connectToDevice(std::int64_t deviceID);
    bool request(int fd, const PlistDictionary& body);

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

    USBMuxWorkers m_workers;

    PollQueue m_stateQueue;
};

}  // namespace ravu
