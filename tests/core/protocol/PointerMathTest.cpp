#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/protocol/PointerMath.h"

namespace ravu {
namespace {

const Rect kMain{0, 0, 1920, 1080};
const Rect kRight{1920, 0, 1280, 1024};

TEST(PointerMath, ContainsIsHalfOpen) {
    EXPECT_TRUE(kMain.contains(0, 0));
    EXPECT_TRUE(kMain.contains(1919.9, 1079.9));
    EXPECT_FALSE(kMain.contains(1920, 10));
    EXPECT_FALSE(kMain.contains(10, 1080));
    EXPECT_FALSE(kMain.contains(-0.1, 10));
}

TEST(PointerMath, ClampKeepsThePointerOnItsDisplay) {
    struct Case {
        Point target;
        Point current;
        std::vector<Rect> displays;
        Point expected;
    };
    const Case cases[] = {
        {{5000, -5000}, {100, 100}, {}, {5000, -5000}},
        {{2000, -50}, {100, 100}, {kMain}, {1919, 0}},
        {{1920, 500}, {100, 100}, {kMain}, {1919, 500}},
        {{-10, 2000}, {100, 100}, {kMain}, {0, 1079}},
        // Crossing onto another display is free.
        {{1930, 500}, {1900, 500}, {kMain, kRight}, {1930, 500}},
        // From the right display, below its bottom edge but beside the taller main one.
        {{2000, 1050}, {2000, 1000}, {kMain, kRight}, {2000, 1023}},
        // The current point lies on no display: the target passes.
        {{-500, -500}, {-100, -100}, {kMain}, {-500, -500}},
        // Two displays hold the current point: the first one decides.
        {{-50, 50}, {10, 10}, {Rect{0, 0, 100, 100}, Rect{-20, 0, 200, 200}}, {0, 50}},
        {{-50, 50}, {10, 10}, {Rect{-20, 0, 200, 200}, Rect{0, 0, 100, 100}}, {-20, 50}},
        // Narrower than one unit: the upper bound wins.
        {{50, 5}, {0.2, 5}, {Rect{0, 0, 0.5, 10}}, {-0.5, 5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PointerMath::clamp(c.target.x, c.target.y, c.current.x, c.current.y, c.displays), c.expected)
            << c.target.x << "," << c.target.y;
    }
}

TEST(PointerMath, AcceleratedDeltaFollowsTheCurve) {
    struct Case {
        double dx, dy, speed, acceleration, expectedDx, expectedDy;
    };
    const Case cases[] = {
        {0, 0, 3, 1, 0, 0},
        {1.5, 0, 1, 0.05, 1.065, 0},
        {3, 0, 1, 0.05, 2.76, 0},
        {3, 4, 1, 0.05, 3.1327, 4.1769},
        {30, 40, 1.25, 0.05, 91.875, 122.5},
        // The smallest motions start at half gain, whatever the acceleration.
        {1e-9, 0, 1, 100, 0.5e-9, 0},
        {-1.5, 0, 2, 9, -2.13, 0},
        // Negative acceleration lowers the gain below 0.92 with no floor.
        {4, 0, 1, -1, 4 * (0.92 - 1.35), 0},
    };
    for (const auto& c : cases) {
        const auto delta = PointerMath::acceleratedDelta(c.dx, c.dy, c.speed, c.acceleration);
        EXPECT_NEAR(delta.dx, c.expectedDx, 1e-4) << c.dx << "," << c.dy;
        EXPECT_NEAR(delta.dy, c.expectedDy, 1e-4) << c.dx << "," << c.dy;
    }
}

TEST(PointerMath, AcceleratedDeltaOfNonNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(PointerMath::acceleratedDelta(nan, 1, 1, 1), (PointerMath::Delta{0, 0}));
    // 0 * infinity has no value: the gain falls back to the cap.
    const auto delta = PointerMath::acceleratedDelta(std::numeric_limits<double>::infinity(), 0, 1, 0);
    EXPECT_TRUE(std::isinf(delta.dx));
    const auto capped = PointerMath::acceleratedDelta(4, 0, 1, nan);
    EXPECT_DOUBLE_EQ(capped.dx, 4 * 2.45);
}

}  // namespace
}  // namespace ravu
