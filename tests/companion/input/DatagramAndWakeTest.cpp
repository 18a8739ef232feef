#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "InjectorTestFixture.h"

namespace ravu::testing {
namespace {

using namespace std::chrono_literals;
using D = RavuDatagram;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST_F(InjectorTest, DatagramsReachTheirOperationsAndWakeTheDisplay) {
    rebuildWith([](ControlSettings& s) { s.pointerSpeed = 1; });
    events.setPointerLocation(Point{100, 100});
    injector->handleDatagram(D::pointerMove(3, -4));
    EXPECT_EQ(mice().back().location, (Point{103, 96}));
    injector->handleDatagram(D::click(D::MouseButton::right, 1));
    EXPECT_EQ(mice().back().type, platform::MouseEventType::rightUp);
    injector->handleDatagram(D::pointerButton(D::MouseButton::left, true));
    EXPECT_EQ(mice().back().type, platform::MouseEventType::leftDown);
    injector->handleDatagram(D::scroll(0, 2, D::ScrollPhase::none));
    EXPECT_EQ(scrolls().size(), 1u);
    injector->handleDatagram(D::pinchZoom(0.2f));
    EXPECT_EQ(clock.pendingTimers(), 1u);
    // Within 1.5 s all of them together woke the display once.
    EXPECT_EQ(userActivity.declarations(), 1);

    const auto before = events.events().size();
    injector->handleDatagram(D::ping(7));
    injector->handleDatagram(D::pong(7));
    EXPECT_EQ(events.events().size(), before);
}

TEST_F(InjectorTest, DatagramsWithValuesNoInputMakesAreDropped) {
    const RavuDatagram bad[] = {
        D::pointerMove(kNaN, 0),
        D::pointerMove(0, kInfinity),
        D::pointerMove(-kInfinity, 1),
        D::pointerMove(3e38f, 0),
        D::pointerMove(0, -2e6f),
        D::scroll(kNaN, 0, D::ScrollPhase::changed),
        D::scroll(0, kInfinity, D::ScrollPhase::ended),
        D::scroll(1e9f, 0, D::ScrollPhase::momentum),
        D::pinchZoom(kNaN),
        D::pinchZoom(-kInfinity),
    };
    startMomentum(3000);
    clock.advance(20ms);
    events.clear();
    for (const auto& datagram : bad) injector->handleDatagram(datagram);
    EXPECT_TRUE(events.events().empty());
    EXPECT_EQ(userActivity.declarations(), 0);
    clock.advance(10ms);  // the momentum was not even stopped
    ASSERT_FALSE(scrolls().empty());
    EXPECT_EQ(scrolls().back().momentumPhase, platform::MomentumPhase::continuing);

    // Nothing of them was carried: the next scroll and pinch start from zero.
    events.clear();
    injector->handleDatagram(D::scroll(0, 1, D::ScrollPhase::none));
    ASSERT_EQ(scrolls().size(), 2u);  // the momentum's end, then one step of 1.85
    EXPECT_EQ(scrolls()[1].verticalSteps, 1);
    injector->handleDatagram(D::pinchZoom(0.12f));
    EXPECT_EQ(keys().size(), 1u) << "one zoom chord started";
}

TEST_F(InjectorTest, ScrollDatagramsLeaveLocalMomentumToTheScrollItself) {
    startMomentum(3000);
    clock.advance(20ms);
    injector->handleDatagram(D::scroll(0, 1, D::ScrollPhase::momentum));
    // Client momentum takes over the run without an end in between.
    EXPECT_EQ(clock.pendingTimers(), 0u) << "the local run stopped";
    for (const auto& wheel : scrolls()) EXPECT_NE(wheel.momentumPhase, platform::MomentumPhase::end);
}

TEST_F(InjectorTest, DisplayWakeIsThrottledUnlessForced) {
    events.setPointerLocation(Point{12, 34});
    injector->wakeDisplayIfNeeded(false);
    clock.advance(1499ms);
    injector->wakeDisplayIfNeeded(false);
    EXPECT_EQ(userActivity.declarations(), 1);
    clock.advance(1ms);
    injector->wakeDisplayIfNeeded(false);
    EXPECT_EQ(userActivity.declarations(), 2);
    EXPECT_TRUE(events.events().empty());

    injector->wakeDisplayIfNeeded(true);  // forced: at once, and the pointer nudged in place
    EXPECT_EQ(userActivity.declarations(), 3);
    EXPECT_EQ(mice(), (std::vector<platform::MouseEvent>{
                          {.type = platform::MouseEventType::moved, .location = {12, 34}, .flags = std::nullopt}}));
    injector->wakeDisplayIfNeeded(false);  // the forced wake counts for the throttle
    EXPECT_EQ(userActivity.declarations(), 3);
}

}  // namespace
}  // namespace ravu::testing
