/*
 * Feeds WheelStepCarry fractional wheel motion and checks the whole steps that come out for each
 * axis. add() gives the whole part, cut toward zero, and keeps the rest for the next call, so the
 * order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "companion/input/WheelStepCarry.h"

namespace ravu {
namespace {

TEST(WheelStepCarry, WholeStepsGoOutAndFractionsAreCarried) {
    WheelStepCarry carry;
    EXPECT_EQ(carry.add(0, -2.5), (WheelSteps{0, -2}));
    EXPECT_EQ(carry.add(0, -2.5), (WheelSteps{0, -3})) << "with the half step carried";
    EXPECT_EQ(carry.add(0.4, 0), (WheelSteps{0, 0})) << "less than a step, and nothing left vertically";
    // 0.4 + 0.7 = 1.1: one step goes out and 0.1 stays.
    EXPECT_EQ(carry.add(0.7, 0), (WheelSteps{1, 0}));
    EXPECT_EQ(carry.add(-0.05, 0), (WheelSteps{0, 0})) << "toward zero: 0.1 - 0.05";
    carry.clear();
    EXPECT_EQ(carry.add(0.95, 0.95), (WheelSteps{0, 0})) << "nothing carried over a clear";
}

TEST(WheelStepCarry, MotionBeyondTheStepRangeSaturatesAndCarriesNothing) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    WheelStepCarry carry;
    EXPECT_EQ(carry.add(1e30, -1e30), (WheelSteps{kMax, kMin}));
    // Had the huge motion left a remainder, this half step might go out early; it takes two halves
    // to make a step.
    EXPECT_EQ(carry.add(0.5, -0.5), (WheelSteps{0, 0}));
    EXPECT_EQ(carry.add(0.5, -0.5), (WheelSteps{1, -1}));
    EXPECT_EQ(carry.add(std::nan(""), 0), (WheelSteps{0, 0}));
    EXPECT_EQ(carry.add(1, 1), (WheelSteps{1, 1})) << "not a number leaves nothing behind";
}

}  // namespace
}  // namespace ravu
