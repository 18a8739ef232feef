#pragma once

namespace ravu {

// A point in global pointer coordinates (device pixels on X11), or relative to a display's
// top-left corner where the user says so.
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle in the same coordinates as Point; (x, y) is the top-left corner.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // Half-open: the right and bottom edges belong to the neighbouring space.
    bool contains(double px, double py) const { return x <= px && px < x + width && y <= py && py < y + height; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace ravu
