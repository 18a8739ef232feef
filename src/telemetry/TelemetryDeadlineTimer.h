#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "telemetry/TelemetryClock.h"

namespace ravu {

// Calls `onDue` on a thread of its own once the clock's monotonic time reaches the deadline it
// was armed with. While armed, arming it again changes nothing; after `onDue` it waits to be
// armed anew. Destruction stops it without calling `onDue` again.
class TelemetryDeadlineTimer {
public:
    TelemetryDeadlineTimer(TelemetryClock& clock, std::function<void()> onDue);
    ~TelemetryDeadlineTimer();

    TelemetryDeadlineTimer(const TelemetryDeadlineTimer&) = delete;
    TelemetryDeadlineTimer& operator=(const TelemetryDeadlineTimer&) = delete;

    void arm(std::chrono::steady_clock::time_point deadline);

private:
    void run(std::stop_token stop);

    TelemetryClock& m_clock;
    const std::function<void()> m_onDue;
    std::mutex m_mutex;
    std::condition_variable_any m_armed;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    std::jthread m_thread;  // last: starts once the fields above exist
};

}  // namespace ravu
