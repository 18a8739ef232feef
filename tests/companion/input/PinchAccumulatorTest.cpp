/*
 * Checks how pinch deltas turn into whole steps of 0.11, with the signed remainder kept for the
 * next delta and a cap on the steps of one pinch.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "companion/input/PinchAccumulator.h"

namespace ravu {
namespace {

TEST(PinchAccumulator, EveryElevenHundredthsMakeAStepAndTheRestIsCarried) {
    const struct {
        double delta;
        int steps;
        double kept;
    } cases[] = {{0.25, 2, 0.03}, {-0.25, -2, -0.03}, {0.1, 0, 0.1}, {0.11, 1, 0}};
    for (const auto& c : cases) {
        PinchAccumulator pinch;
        EXPECT_EQ(pinch.add(c.delta), c.steps) << c.delta;
        EXPECT_NEAR(pinch.pending(), c.kept, 1e-9) << c.delta;
    }
    PinchAccumulator pinch;
    pinch.add(0.1);
    EXPECT_EQ(pinch.add(0.02), 1) << "0.1 + 0.02 makes a step";
    EXPECT_NEAR(pinch.pending(), 0.01, 1e-9);
    EXPECT_EQ(pinch.add(-0.13), -1) << "a change of direction spends what was carried";
    EXPECT_NEAR(pinch.pending(), -0.01, 1e-9);
}

// 1e12 / 0.11 is about 9e12 steps, more than a 32-bit int holds, so the cap matters for the
// conversion too. Pending must end below one step, or the excess would come out with the next
// delta.
TEST(PinchAccumulator, OnePinchMakesAtMostSixteenStepsAndDropsTheRest) {
    for (const double huge : {1e12, -1e12}) {
        PinchAccumulator pinch;
        const int steps = pinch.add(huge);
        EXPECT_EQ(std::abs(steps), PinchAccumulator::kMaxStepsPerPinch) << huge;
        EXPECT_LT(std::fabs(pinch.pending()), PinchAccumulator::kStep) << huge;
    }
}

}  // namespace
}  // namespace ravu
