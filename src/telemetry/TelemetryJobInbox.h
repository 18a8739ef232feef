#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "telemetry/TelemetryEventRecord.h"

namespace ravu {

// The telemetry worker's pending jobs, in submission order. Event records are bounded: when more
// than `eventCapacity` wait, the oldest waiting one is dropped and counted, so a flood of events
// can neither grow memory nor make the worker's backlog, and its shutdown, long. Other jobs
// (configuration, flushes, upload answers, replies) are few and never dropped. Thread-safe.
class TelemetryJobInbox {
public:
    struct Job {
        std::optional<TelemetryEventRecord> event;
        std::function<void()> task;  // when there is no event
        bool isWaiter = false;       // waits for the other jobs; is not work itself

        static Job ofEvent(TelemetryEventRecord record) { return {std::move(record), {}, false}; }
        static Job ofTask(std::function<void()> task) { return {std::nullopt, std::move(task), false}; }
        static Job ofWaiter(std::function<void()> task) { return {std::nullopt, std::move(task), true}; }
    };

    explicit TelemetryJobInbox(std::size_t eventCapacity) : m_eventCapacity(eventCapacity < 1 ? 1 : eventCapacity) {}

    // True when the inbox was idle: the caller then schedules a drain, which pops until empty.
    bool push(Job job);
    // The oldest job; absent when there is none, and the inbox is idle from then on.
    std::optional<Job> pop();

    // Whether a job other than a waiter is pending.
    bool holdsWork() const;
    // The events dropped since the last call, once no event waits any more; else 0.
    std::uint64_t takeDroppedCountOnceNoEventWaits();

private:
    const std::size_t m_eventCapacity;
    mutable std::mutex m_mutex;
    std::deque<Job> m_jobs;
    std::size_t m_events = 0;
    std::size_t m_waiters = 0;
    std::uint64_t m_dropped = 0;
    bool m_draining = false;
};

}  // namespace ravu
