#pragma once

#include <cstdint>

#include "companion/input/InputArithmetic.h"

namespace ravu {

// Whole wheel steps, horizontal and vertical.
struct WheelSteps {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const WheelSteps&, const WheelSteps&) = default;
};

// Turns scaled scroll motion into whole wheel steps, truncated toward zero, and carries the
// fractions into the next motion. Motion beyond the step range saturates and carries nothing.
class WheelStepCarry {
public:
    WheelSteps add(double dx, double dy) {
        const double x = m_x + dx;
        const double y = dy + m_y;
        m_x = input::truncationRemainder(x);
        m_y = input::truncationRemainder(y);
        return {input::truncateToInt32(x), input::truncateToInt32(y)};
    }
    void clear() { *this = {}; }

private:
    double m_x = 0;
    double m_y = 0;
};

}  // namespace ravu
