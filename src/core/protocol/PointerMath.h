#pragma once

#include <vector>

#include "core/support/Geometry.h"

namespace ravu {

// Pointer geometry shared by the host and the clients: keeping a relative move on the displays,
// and the acceleration curve (used by clients only). Pure functions, callable from any thread.
struct PointerMath {
    // One display's bounds in global pointer coordinates.
    using DisplayRect = Rect;

    struct Delta {
        double dx = 0;
        double dy = 0;
        friend bool operator==(const Delta&, const Delta&) = default;
    };

    // Where the pointer goes: the target itself when it lies on any display (the pointer crosses
    // freely between displays) or when the current point lies on none; otherwise the target
    // clamped into the first display that holds the current point.
    static Point clamp(double targetX, double targetY, double currentX, double currentY,
                       const std::vector<DisplayRect>& displays);

    // Scales a raw motion delta by speed and a gain that rises smoothly from 0.5 to 0.92 for
    // motions up to 3 units and then with `acceleration`, capped at 2.45.
    static Delta acceleratedDelta(double dx, double dy, double speed, double acceleration);
};

}  // namespace ravu
