#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "telemetry/TelemetryClock.h"

namespace ravu::testing {

// A clock that moves only when the test says so. The periodic flush and the deferred file writes
// sleep on it; the test waits until a sleep has begun, then advances time past it.
class ManualTelemetryClock final : public TelemetryClock {
public:
    std::chrono::system_clock::time_point now() const override {
        std::lock_guard lock(m_mutex);
        return m_now;
    }

    std::chrono::steady_clock::time_point monotonicNow() const override {
        std::lock_guard lock(m_mutex);
        return std::chrono::steady_clock::time_point(m_elapsed);
    }

    bool sleepFor(std::chrono::steady_clock::duration duration, std::stop_token stop) override {
        std::unique_lock lock(m_mutex);
        return sleepLocked(lock, m_elapsed + duration, stop);
    }

    bool sleepUntil(std::chrono::steady_clock::time_point deadline, std::stop_token stop) override {
        std::unique_lock lock(m_mutex);
        return sleepLocked(lock, deadline.time_since_epoch(), stop);
    }

    void setNow(std::chrono::system_clock::time_point now) {
        std::lock_guard lock(m_mutex);
        m_now = now;
    }

    void advance(std::chrono::steady_clock::duration by) {
        {
            std::lock_guard lock(m_mutex);
            m_elapsed += by;
            m_now += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
        }
        m_changed.notify_all();
    }

    // How often a sleep was entered so far.
    int sleepCalls() const {
        std::lock_guard lock(m_mutex);
        return m_sleepCalls;
    }

    // Waits (for real, bounded) until a sleep has been entered `count` times in all.
    void waitForSleepCalls(int count) {
        std::unique_lock lock(m_mutex);
        const bool reached = m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_sleepCalls >= count; });
        ASSERT_TRUE(reached) << "never slept " << count << " times";
    }

private:
    bool sleepLocked(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::duration deadline,
                     std::stop_token stop) {
        ++m_sleepCalls;
        m_changed.notify_all();
        m_changed.wait(lock, stop, [&] { return m_elapsed >= deadline; });
        return !stop.stop_requested();
    }

    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::chrono::system_clock::time_point m_now{std::chrono::system_clock::now()};
    std::chrono::steady_clock::duration m_elapsed{};
    int m_sleepCalls = 0;
};

}  // namespace ravu::testing
