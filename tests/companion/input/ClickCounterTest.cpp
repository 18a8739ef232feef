#include <gtest/gtest.h>

#include "companion/input/ClickCounter.h"

namespace ravu {
namespace {

using namespace std::chrono_literals;

TEST(ClickCounter, ASeriesNeedsQuickAndCloseClicksAndStopsAtThree) {
    struct Click {
        std::chrono::milliseconds at;
        Point location;
        double distance;
        std::int64_t expected;
    };
    const Click clicks[] = {
        {0ms, {300, 300}, 12, 1},        {300ms, {300, 300}, 12, 2},      {600ms, {300, 300}, 12, 3},
        {900ms, {300, 300}, 12, 3},      {1449ms, {311.9, 288.1}, 12, 3},  // 549 ms later, 11.9 away
        {1999ms, {311.9, 288.1}, 12, 1},                                   // 550 ms later
        {2000ms, {323.9, 288.1}, 12, 1},                                   // 12 away in x
        {2001ms, {323.9, 300.1}, 12, 1},                                   // 12 away in y
        {2002ms, {336.9, 300.1}, 16, 2},                                   // a wider limit
    };
    ClickCounter counter;
    for (const Click& click : clicks) {
        EXPECT_EQ(counter.count(click.location, click.at, click.distance), click.expected) << click.at.count() << " ms";
    }
}

TEST(ClickCounter, AGivenCountContinuesTheSeries) {
    ClickCounter counter;
    counter.record({10, 20}, 0ms, 7);
    EXPECT_EQ(counter.count({10, 20}, 100ms, 12), 3) << "one more than 7, at most three";
    counter.record({10, 20}, 200ms, 2);
    EXPECT_EQ(counter.count({10, 20}, 300ms, 12), 3);
    counter.record({10, 20}, 400ms, 2);
    EXPECT_EQ(counter.count({10, 20}, 1000ms, 12), 1) << "too late";
}

}  // namespace
}  // namespace ravu
