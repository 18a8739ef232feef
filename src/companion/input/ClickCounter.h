#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "core/support/Geometry.h"

namespace ravu {

// Counts left clicks into series: a click soon after the one before and close to it continues
// the series as its double or triple click. Times are the injector's monotonic clock.
class ClickCounter {
public:
    static constexpr std::int64_t kMaxCount = 3;

    // The count of a click at `location` now, which it remembers: one more than the last click's,
    // at most kMaxCount, when that click was less than 0.55 s ago and less than `distance` away
    // on each axis; otherwise 1.
    std::int64_t count(Point location, std::chrono::nanoseconds now, double distance);
    // Remembers a click whose count was given.
    void record(Point location, std::chrono::nanoseconds now, std::int64_t count);

private:
    std::optional<std::chrono::nanoseconds> m_lastTime;
    Point m_lastPosition;
    std::int64_t m_lastCount = 0;
};

}  // namespace ravu
