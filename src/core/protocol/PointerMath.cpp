#include "core/protocol/PointerMath.h"

#include <algorithm>
#include <cmath>

namespace ravu {

namespace {

constexpr double kSmallMotionLimit = 3.0;
constexpr double kMinimumGain = 0.5;
constexpr double kSmallMotionGainRange = 0.42;
constexpr double kGainAtLimit = kMinimumGain + kSmallMotionGainRange;
constexpr double kAccelerationScale = 1.35;
constexpr double kAccelerationExponent = 0.88;
constexpr double kMaximumGain = 2.45;

double gainFor(double magnitude, double acceleration) {
    if (magnitude < kSmallMotionLimit) {
        const double t = magnitude / kSmallMotionLimit;
        return t * t * (3 - 2 * t) * kSmallMotionGainRange + kMinimumGain;
    }
    const double raised = kGainAtLimit + acceleration * kAccelerationScale *
                                             std::pow(magnitude - kSmallMotionLimit, kAccelerationExponent);
    if (std::isnan(raised)) return kMaximumGain;
    return std::min(raised, kMaximumGain);
}

}  // namespace

Point PointerMath::clamp(double targetX, double targetY, double currentX, double currentY,
                         const std::vector<DisplayRect>& displays) {
    const Point target{targetX, targetY};
    if (std::any_of(displays.begin(), displays.end(),
                    [&](const DisplayRect& d) { return d.contains(targetX, targetY); })) {
        return target;
    }
    const auto home = std::find_if(displays.begin(), displays.end(),
                                   [&](const DisplayRect& d) { return d.contains(currentX, currentY); });
    if (home == displays.end()) return target;
    // Lower bound first, so for a display narrower than one unit the upper bound wins.
    return {std::min(std::max(targetX, home->x), home->x + home->width - 1),
            std::min(std::max(targetY, home->y), home->y + home->height - 1)};
}

PointerMath::Delta PointerMath::acceleratedDelta(double dx, double dy, double speed, double acceleration) {
    const double magnitude = std::hypot(dx, dy);
    if (!(magnitude > 0)) return {0, 0};
    const double scale = speed * gainFor(magnitude, acceleration);
    return {dx * scale, dy * scale};
}

}  // namespace ravu
