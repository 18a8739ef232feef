#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace ravu::input {

// Conversions of computed doubles into event fields that cannot overflow: a value beyond the
// field's range takes the nearest end, and not-a-number becomes 0.

// Rounded half away from zero.
inline std::int64_t roundToInt64(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLimit = 9.2e18;  // just inside the int64 range
    if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return std::llround(value);
}

// Truncated toward zero.
inline std::int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// The fraction left after truncation toward zero (0 for values beyond the int32 range, whose
// excess is dropped rather than carried).
inline double truncationRemainder(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 2147483647.0) return 0;
    return value - std::trunc(value);
}

}  // namespace ravu::input
