#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace ravu {

// Tells the periodic flush whether the analytics queue holds events, so that it sleeps through
// the time the queue is empty instead of waking for nothing. Set by the worker thread after each
// change of the queue; waited on by the flush loop. Thread-safe.
class TelemetryQueueSignal {
public:
    void setHoldsEvents(bool holds);
    // Returns at once while the queue holds events; false when `stop` was requested first.
    bool waitForEvents(std::stop_token stop);

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_holdsEvents = false;
};

}  // namespace ravu
