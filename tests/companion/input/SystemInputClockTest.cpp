#include <gtest/gtest.h>

#include "companion/input/InputClock.h"
#include "testing/EventLoopWait.h"

namespace ravu {
namespace {

using namespace std::chrono_literals;

TEST(SystemInputClock, ClocksMoveForwardAndBlockingTakesItsTime) {
    SystemInputClock clock;
    const auto monotonic = clock.monotonicNow();
    const double uptime = clock.uptimeSeconds();
    clock.block(2ms);
    EXPECT_GE(clock.monotonicNow() - monotonic, 2ms);
    EXPECT_GE(clock.uptimeSeconds() - uptime, 0.002);
}

TEST(SystemInputClock, TimersRunOnTheLoopAndStopWithTheirContextOrHandle) {
    SystemInputClock clock;
    int once = 0;
    int repeats = 0;
    int orphaned = 0;
    auto context = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    clock.callAfter(15ms, context.get(), [&] { ++once; });
    clock.callAfter(15ms, gone.get(), [&] { ++orphaned; });
    auto timer = clock.startRepeating(8333us, context.get(), [&] { ++repeats; });
    gone.reset();
    EXPECT_EQ(once, 0);  // nothing runs before the loop does
    // Until the one-shot and three repeats came, however long a busy machine keeps the loop from
    // running: by then the orphaned call, due with the first, has had its chance too.
    EXPECT_TRUE(testing::waitUntil([&] { return once >= 1 && repeats >= 3; }));
    EXPECT_EQ(once, 1);
    EXPECT_EQ(orphaned, 0);
    timer.reset();
    const int stoppedAt = repeats;
    testing::handleEventsFor(40ms);
    EXPECT_EQ(repeats, stoppedAt);
}

}  // namespace
}  // namespace ravu
