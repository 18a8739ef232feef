#pragma once

#include <chrono>
#include <stop_token>

namespace ravu {

// The time source of telemetry: the date stamped on events and the monotonic waits of the
// periodic flush. Tests pass a clock they move by hand.
class TelemetryClock {
public:
    virtual ~TelemetryClock() = default;

    virtual std::chrono::system_clock::time_point now() const = 0;
    // The monotonic clock that sleepFor waits on.
    virtual std::chrono::steady_clock::time_point monotonicNow() const = 0;

    // Waits `duration` on the monotonic clock. Returns false when `stop` was requested first.
    virtual bool sleepFor(std::chrono::steady_clock::duration duration, std::stop_token stop) = 0;
    // Waits until the monotonic clock reaches `deadline` (not at all when it has). Returns false
    // when `stop` was requested first.
    virtual bool sleepUntil(std::chrono::steady_clock::time_point deadline, std::stop_token stop) = 0;
};

// The system clocks; one shared instance that lives as long as the process.
TelemetryClock& systemTelemetryClock();

}  // namespace ravu
