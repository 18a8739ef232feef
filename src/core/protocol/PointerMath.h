#pragma once

#include <vector>

namespace ravu {

// Pointer geometry shared by the host and the clients: keeping a relative move on the displays,
// and the acceleration curve (used by clients only). Pure functions, callable from any thread.
struct PointerMath {
    // One display's bounds in global pointer coordinates; (x, y) is the top-left corner.
    struct DisplayRect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;

        // Half-open: the right and bottom edges belong to the neighbouring space.
        bool contains(double px, double py) const { return x <= px && px < x + width && y <= py && py < y + height; }

        friend bool operator==(const DisplayRect&, const DisplayRect&) = default;
    };

    struct Point {
        double x = 0;
        double y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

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
