/*
 * Checks the scrolling that goes on after the fingers lift. Samples or a supplied velocity give a
 * release velocity, start() begins a run with a velocity, and repeated step() calls return the
 * distance for the time since the last one until the run has decayed or stop() ends it. Time is
 * passed in as seconds, so no clock is needed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "companion/input/ScrollMomentum.h"

namespace ravu {
namespace {

using Velocity = ScrollMomentum::Velocity;

constexpr double kStart = 1000.0;  // seconds of uptime

TEST(ScrollMomentum, ReleaseVelocityIsBoostedAndCapped) {
    struct Case {
        double vx, vy;
        std::optional<Velocity> expected;
    };
    // The boost depends on the overall speed and leaves the direction alone: (300, 400) has speed
    // 500, so both parts grow by 1.02, just as -500 does. At 1000 the factor is 1.08 + 0.12 = 1.2,
    // and 3000 ends at the cap of 4200. A speed of 80 is too slow to start a run, and NaN gives
    // none.
    const Case cases[] = {
        {0, 3000, Velocity{0, 4200}},   {0, -500, Velocity{0, -510}},
        {300, 400, Velocity{306, 408}}, {0, 1000, Velocity{0, 1000 * (1.08 + 0.42 * 400.0 / 1400.0)}},
        {0, 80, std::nullopt},          {std::nan(""), 0, std::nullopt},
    };
    const ScrollMomentum momentum;
    for (const auto& c : cases) {
        const auto velocity = momentum.releaseVelocity(c.vx, c.vy, kStart);
        ASSERT_EQ(velocity.has_value(), c.expected.has_value()) << c.vx << "," << c.vy;
        if (!velocity) continue;
        EXPECT_NEAR(velocity->vx, c.expected->vx, 1e-9);
        EXPECT_NEAR(velocity->vy, c.expected->vy, 1e-9);
    }
}

TEST(ScrollMomentum, ReleaseVelocityComesFromRecentSamplesWhenNoneIsSupplied) {
    ScrollMomentum momentum;
    for (int i = 1; i <= 5; ++i) momentum.addSample(0, 4, kStart + 0.01 * i);  // at 10..50 ms
    const double now = kStart + 0.05;
    // 5 × 4 points over 40 ms = 500 points per second.
    const auto velocity = momentum.releaseVelocity(0, 0.5, now);
    ASSERT_TRUE(velocity);
    // The supplied 0.5 is too small to count, so the samples decide: 500 × 1.02 = 510.
    EXPECT_NEAR(velocity->vy, 510, 1e-6);
    EXPECT_FALSE(momentum.releaseVelocity(0, 0, now + 0.1)) << "the newest sample is 0.1 s old";

    // Samples closer together than 28 ms count as spread over 28 ms: 8 points / 0.028 s.
    momentum.clearSamples();
    momentum.addSample(0, 4, now + 0.01);
    momentum.addSample(0, 4, now + 0.02);
    EXPECT_NEAR(momentum.releaseVelocity(0, 0, now + 0.02)->vy, 8 / 0.028 * 1.02, 1e-6);
    momentum.clearSamples();
    EXPECT_FALSE(momentum.releaseVelocity(0, 0, now));
}

TEST(ScrollMomentum, OnlyTheLastSamplesCount) {
    ScrollMomentum momentum;
    momentum.addSample(0, 1000, kStart);  // dropped once a sample comes 0.1 s later
    momentum.addSample(0, 4, kStart + 0.1);
    momentum.addSample(0, 4, kStart + 0.14);  // 8 points over 40 ms: 200 points per second
    EXPECT_NEAR(momentum.releaseVelocity(0, 0, kStart + 0.14)->vy, 204, 1e-6);
    EXPECT_NEAR(momentum.releaseVelocity(0, 0, kStart + 0.2)->vy, 204, 1e-6) << "0.11 s back still holds both";
    // Looking back 0.11 s from 0.22 reaches 0.11, which leaves out the sample at 0.1. The single
    // one left, at 0.14, has no spread of its own and counts as 4 points over 28 ms.
    EXPECT_NEAR(momentum.releaseVelocity(0, 0, kStart + 0.22)->vy, 4 / 0.028 * 1.02, 1e-6)
        << "only the newest is in it";
    EXPECT_FALSE(momentum.releaseVelocity(0, 0, kStart + 0.24)) << "the newest is 0.1 s old";
}

TEST(ScrollMomentum, StepsUseTheMeasuredTimeWithinTwoToFortyMilliseconds) {
    ScrollMomentum momentum;
    momentum.start({0, 1000}, kStart);
    // One tick: 8.333 ms at 1000 × 0.9982^8.333 points per second.
    const auto first = momentum.step(kStart + 0.008333, 1);
    ASSERT_TRUE(first);
    // The velocity decays before the distance is taken: 8.333 × 0.985 is about 8.21 points, which
    // gives 8 whole steps. The second argument of step() scales the distance, so -2 below doubles
    // and reverses it.
    const double firstStep = 0.008333 * 1000 * std::pow(0.9982, 8.333);
    EXPECT_NEAR(first->dy, firstStep, 1e-9);
    EXPECT_EQ(first->steps, (WheelSteps{0, static_cast<std::int32_t>(firstStep)}));
    EXPECT_EQ(first->dx, 0);

    // A tick at once counts as 2 ms; one that comes 0.5 s late moves as if 40 ms had passed.
    ASSERT_TRUE(momentum.step(kStart + 0.008333, 1));
    const double velocity = 1000 * std::pow(0.9982, 8.333) * std::pow(0.9982, 2.0) * std::pow(0.9982, 40.0);
    const auto late = momentum.step(kStart + 0.508333, -2);
    ASSERT_TRUE(late);
    EXPECT_NEAR(late->dy, -2 * 0.04 * velocity, 1e-9);
}

TEST(ScrollMomentum, TheFractionsOfStepsAreCarriedWithinARun) {
    ScrollMomentum momentum;
    momentum.start({0, 100}, kStart);  // about 0.79 points a tick
    const auto first = momentum.step(kStart + 0.008, 1);
    const auto second = momentum.step(kStart + 0.016, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->steps, (WheelSteps{0, 0}));
    // The ticks give about 0.79 and 0.78 points. Together that is 1.57, so the second tick yields
    // one step and carries 0.57.
    EXPECT_EQ(second->steps, (WheelSteps{0, 1}));

    momentum.start({0, 100}, kStart);  // a new run starts from nothing
    // With the 0.57 carried over, this tick would reach 1.36 and yield a step, so 0 shows that
    // start() clears the remainder.
    EXPECT_EQ(momentum.step(kStart + 0.008, 1)->steps, (WheelSteps{0, 0}));
}

TEST(ScrollMomentum, ARunDecaysToAStopAndStaysStopped) {
    ScrollMomentum momentum;
    EXPECT_FALSE(momentum.step(kStart, 1)) << "no run yet";
    momentum.start({0, 100}, kStart);
    // 100 × 0.9982^(8.333 n) stays at or above 14 for 130 ticks (1083 ms).
    double now = kStart;
    int ticks = 0;
    while (momentum.step(now += 0.008333, 1)) ++ticks;
    // Tick 131 would be at about 13.99, just below 14, so step() returns nothing and the run is
    // over for later calls too.
    EXPECT_EQ(ticks, 130);
    EXPECT_FALSE(momentum.step(now + 0.01, 1));

    momentum.start({0, 3000}, now);
    momentum.stop();
    EXPECT_FALSE(momentum.step(now + 0.01, 1));
}

}  // namespace
}  // namespace ravu
