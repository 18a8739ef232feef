#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace ravu {

// The USB bridge's blocking threads: named threads started on demand and joined once finished
// or at shutdown, pauses that can be cut short, and the daemon connections that attempts block
// on, which shutdown cuts. Usable from any thread.
class USBMuxWorkers {
public:
    // Starts a named thread; nothing once shut down.
    void spawn(const char* threadName, std::function<void()> body);
    // Waits `delay`, or less when interrupted or shut down.
    void sleepFor(std::chrono::milliseconds delay);
    // Counts the interruptions, so that a wait can tell one that came before it began.
    std::uint64_t interruptions();
    // Waits until `fd` is readable, at most `timeout`; false when interrupted (also since `since`
    // was read), shut down or timed out first.
    bool waitReadable(int fd, std::uint64_t since, std::chrono::milliseconds timeout);
    // Ends every pause and wait under way.
    void interruptSleeps();
    // A daemon connection an attempt blocks on; false once shut down.
    bool trackAttempt(int fd);
    void untrackAttempt(int fd);
    // Refuses new threads, cuts the tracked connections, wakes the pauses and waits for every
    // thread. Not to be called from one of them.
    void shutdown();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void wakeWaits();

    std::mutex m_mutex;
    std::condition_variable m_sleepEnded;
    std::uint64_t m_sleepInterruptions = 0;
    bool m_shuttingDown = false;
    std::vector<Worker> m_workers;
    std::set<int> m_attemptFDs;
    std::set<int> m_waitWakers;  // an event descriptor per wait under way
};

}  // namespace ravu
