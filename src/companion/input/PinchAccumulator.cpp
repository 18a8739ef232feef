#include "companion/input/PinchAccumulator.h"

#include <cmath>

namespace ravu {

int PinchAccumulator::add(double delta) {
    m_pending += delta;
    int steps = 0;
    while (m_pending >= kStep && steps < kMaxStepsPerPinch) {
        m_pending -= kStep;
        ++steps;
    }
    while (m_pending <= -kStep && steps > -kMaxStepsPerPinch) {
        m_pending += kStep;
        --steps;
    }
    if (std::fabs(m_pending) >= kStep) m_pending = std::fmod(m_pending, kStep);
    return steps;
}

}  // namespace ravu
