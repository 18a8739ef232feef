/*
 * Checks the mouse events that relative moves, clicks, button changes and absolute pointer actions
 * post. The injector keeps state between calls: the unrounded point of the last move, the series
 * of left clicks and whether the left button is down. Relative moves start from the pointer as the
 * backend reports it, or from the kept point when that still applies. Time and place decide
 * whether state is carried on, so the tests steer both with clock.advance() and
 * events.setPointerLocation(). Absolute actions first map fractions of a display to a point, post
 * a move there and then act on the button.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "InjectorTestFixture.h"

namespace ravu::testing {
namespace {

using namespace std::chrono_literals;
using platform::MouseButtonNumber;
using platform::MouseEvent;
using platform::MouseEventType;
using Button = RavuDatagram::MouseButton;

// Looks at left presses alone, so a click adds one entry and not two for its down and up.
std::vector<std::int64_t> clickStates(const std::vector<MouseEvent>& events) {
    std::vector<std::int64_t> states;
    for (const auto& event : events) {
        if (event.type == MouseEventType::leftDown) states.push_back(event.clickState);
    }
    return states;
}

// The pointer reads back in whole points, so 100.4 becomes 100 and slow moves would never get
// anywhere without the kept fraction. The second move, 100 ms later, goes on from 100.4 to 100.8.
// After 200 ms the fraction is dropped and the move starts from the pointer's 101. The posted
// delta is rounded from each 0.4 and is therefore 0.
TEST_F(InjectorTest, MovesCarryTheFractionThatThePointerRoundsAwayUntilAPause) {
    rebuildWith([](auto& s) { s.pointerSpeed = 1; });
    events.setPointerLocation(Point{100, 100});
    injector->movePointer(0.4, 0);
    clock.advance(100ms);
    injector->movePointer(0.4, 0);
    clock.advance(200ms);
    injector->movePointer(0.4, 0);  // after the pause it starts from the rounded pointer (101)
    const auto moves = mice();
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_DOUBLE_EQ(moves[0].location.x, 100.4);
    EXPECT_DOUBLE_EQ(moves[1].location.x, 100.8);
    EXPECT_DOUBLE_EQ(moves[2].location.x, 101.4);
    for (const auto& move : moves) {
        EXPECT_EQ(move.type, MouseEventType::moved);
        EXPECT_EQ(move.delta, (platform::MouseDelta{0, 0}));
        EXPECT_EQ(move.flags, 0u);
    }
}

// No time passes between the moves, so only the place gives the change away: the first move ended
// at 100.6, and a pointer at 500 does not fit that. The next move starts from 500 and adds 1.25 ×
// 2 = 2.5.
TEST_F(InjectorTest, MovesForgetTheFractionWhenThePointerWasMovedElsewhere) {
    rebuildWith([](auto& s) { s.pointerSpeed = 2; });
    events.setPointerLocation(Point{100, 100});
    injector->movePointer(0.3, 0.3);
    events.setPointerLocation(Point{500, 100});  // the user moved the mouse
    injector->movePointer(1.25, -2.5);
    const auto moves = mice();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1].location, (Point{502.5, 95}));
    EXPECT_EQ(moves[1].delta, (platform::MouseDelta{3, -5}));  // 2.5 rounds away from zero
    injector->movePointer(0, 0);                               // from the unrounded point, not the pointer's 503
    EXPECT_EQ(mice().back().location, (Point{502.5, 95}));
}

TEST_F(InjectorTest, MovesStayOnTheDisplaysAndGoUnclampedWithoutDisplays) {
    rebuildWith([](auto& s) { s.pointerSpeed = 1; });
    displays.setDisplays({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}});
    events.setPointerLocation(Point{2000, 500});
    injector->movePointer(5000, 0);
    // The right display spans 1920 to 3200, so its last point is 3199. The delta is that of the
    // clamped move, 3199 - 2000 = 1199, and not the 5000 asked for.
    EXPECT_EQ(mice().back().location, (Point{3199, 500}));
    EXPECT_EQ(mice().back().delta, (platform::MouseDelta{1199, 0}));
    clock.advance(1s);
    injector->movePointer(-100, 0);
    // The move back starts at the edge: the part that was clamped away is not remembered.
    EXPECT_EQ(mice().back().location, (Point{3099, 500}));

    displays.setDisplays({});
    events.setPointerLocation(Point{10, 10});
    clock.advance(1s);
    injector->movePointer(-50, 0);
    EXPECT_EQ(mice().back().location, (Point{-40, 10}));
}

TEST_F(InjectorTest, AnUnreadablePointerCountsAsTheOrigin) {
    rebuildWith([](auto& s) { s.pointerSpeed = 1; });
    events.setPointerLocation(std::nullopt);
    injector->click(Button::right, 1);
    EXPECT_EQ(mice().front().location, (Point{0, 0}));
}

// A count of 0 asks the injector to work out the click's place in a series. Clicks 300 ms apart at
// one spot go 1, 2, 3, and a fourth stays at 3 instead of going on to 4 or back to 1.
TEST_F(InjectorTest, LeftClicksCountUpToThreeWhenQuickAndClose) {
    events.setPointerLocation(Point{300, 300});
    for (int i = 0; i < 4; ++i) {
        injector->click(Button::left, 0);
        clock.advance(300ms);
    }
    EXPECT_EQ(clickStates(mice()), (std::vector<std::int64_t>{1, 2, 3, 3}));
    for (const auto& event : mice()) EXPECT_EQ(event.button, MouseButtonNumber::left);

    events.clear();
    clock.advance(600ms);  // too late to continue
    injector->click(Button::left, 1);
    EXPECT_EQ(clickStates(mice()), std::vector<std::int64_t>{1});
}

// The distance allowed between two clicks of a series is wider for absolute clicks than for clicks
// at the pointer. The display is 1001 points wide so that fractions map over 1000: 0.5 gives 500
// and 0.513 gives 513, the same 13 points apart as in the first half.
TEST_F(InjectorTest, ASecondClickThirteenPointsAwayContinuesOnlyForAbsoluteClicks) {
    displays.setDisplays({{0, 0, 1001, 1001}});
    events.setPointerLocation(Point{500, 500});
    injector->click(Button::left, 0);
    events.setPointerLocation(Point{513, 500});
    clock.advance(100ms);
    injector->click(Button::left, 0);
    EXPECT_EQ(clickStates(mice()), (std::vector<std::int64_t>{1, 1}));

    events.clear();
    clock.advance(1s);
    injector->performAbsolutePointer({0.5, 0.5, 0, AbsolutePointerAction::Action::leftClick});
    clock.advance(100ms);
    injector->performAbsolutePointer({0.513, 0.5, 0, AbsolutePointerAction::Action::leftClick});
    EXPECT_EQ(clickStates(mice()), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(InjectorTest, AClickWithACountUsesItAsIs) {
    events.setPointerLocation(Point{10, 20});
    injector->click(Button::left, 2);
    injector->click(Button::left, 7);
    EXPECT_EQ(mice(), (std::vector<MouseEvent>{
                          {.type = MouseEventType::leftDown, .location = {10, 20}, .clickState = 2, .flags = 0},
                          {.type = MouseEventType::leftUp, .location = {10, 20}, .clickState = 2, .flags = 0},
                          {.type = MouseEventType::leftDown, .location = {10, 20}, .clickState = 7, .flags = 0},
                          {.type = MouseEventType::leftUp, .location = {10, 20}, .clickState = 7, .flags = 0},
                      }));
    clock.advance(100ms);
    injector->click(Button::left, 0);
    // Explicit counts feed the series as well: after a click with count 7, the next one without a
    // count continues it, limited to 3.
    EXPECT_EQ(clickStates(mice()).back(), 3);
}

// For these buttons the count is ignored: 3 still makes a single click with click state 1. Presses
// and releases are posted as they come, so a second right press goes out again and a middle
// release needs no press before it. The flags are those of the option key held by A.
TEST_F(InjectorTest, RightAndMiddleClicksAndButtons) {
    injector->handleKeyEvent(keyEvent("option", true), "A");
    events.clear();
    events.setPointerLocation(Point{5, 6});
    injector->click(Button::right, 3);
    injector->click(Button::middle, 0);
    injector->setButton(Button::right, true);
    injector->setButton(Button::right, true);  // no state kept for the right button
    injector->setButton(Button::middle, false);
    const auto event = [](MouseEventType type, MouseButtonNumber button) {
        return MouseEvent{.type = type, .location = {5, 6}, .button = button, .clickState = 1, .flags = kOption};
    };
    EXPECT_EQ(mice(), (std::vector<MouseEvent>{
                          event(MouseEventType::rightDown, MouseButtonNumber::right),
                          event(MouseEventType::rightUp, MouseButtonNumber::right),
                          event(MouseEventType::otherDown, MouseButtonNumber::center),
                          event(MouseEventType::otherUp, MouseButtonNumber::center),
                          event(MouseEventType::rightDown, MouseButtonNumber::right),
                          event(MouseEventType::rightDown, MouseButtonNumber::right),
                          event(MouseEventType::otherUp, MouseButtonNumber::center),
                      }));
}

// Unlike the right button, the left one has its state kept: a second press or release through
// setButton() posts nothing. That state also turns moves into drags between the two.
TEST_F(InjectorTest, AHeldLeftButtonDragsUntilReleased) {
    rebuildWith([](auto& s) { s.pointerSpeed = 1; });
    injector->setButton(Button::left, true);
    injector->setButton(Button::left, true);
    injector->movePointer(10, 0);
    injector->setButton(Button::left, false);
    injector->setButton(Button::left, false);
    injector->movePointer(10, 0);
    std::vector<MouseEventType> types;
    for (const auto& event : mice()) types.push_back(event.type);
    EXPECT_EQ(types, (std::vector<MouseEventType>{MouseEventType::leftDown, MouseEventType::leftDragged,
                                                  MouseEventType::leftUp, MouseEventType::moved}));
    EXPECT_EQ(mice()[0].clickState, 1);
}

// Fractions are clamped to 0..1 and span the size minus one, so 1 lands on the last point: 0.5 ×
// 1919 = 959.5. The display index is clamped too. In the second case 7 becomes 1, 1.5 becomes 1
// and -1 becomes 0, which gives 1920 + 1279 = 3199 and the display's top, -200.
TEST_F(InjectorTest, AbsolutePointerPicksTheDisplayAndClampsTheFraction) {
    displays.setDisplays({{0, 0, 1920, 1080}, {1920, -200, 1280, 1024}});
    struct Case {
        AbsolutePointerAction action;
        Point point;
    };
    const Case cases[] = {
        {{0.5, 0.5, 0, AbsolutePointerAction::Action::move}, {959.5, 539.5}},
        {{1.5, -1, 7, AbsolutePointerAction::Action::move}, {3199, -200}},
        {{0, 1, -3, AbsolutePointerAction::Action::move}, {0, 1079}},
        {{0.25, 0.5, 1, AbsolutePointerAction::Action::move}, {1920 + 1279 * 0.25, -200 + 1023 * 0.5}},
    };
    injector->movePointer(0, 0);  // a relative move just before, so the next ones may carry a fraction
    for (const auto& c : cases) {
        events.clear();
        injector->performAbsolutePointer(c.action);
        ASSERT_EQ(mice().size(), 1u);
        EXPECT_EQ(mice()[0], (MouseEvent{.type = MouseEventType::moved, .location = c.point, .flags = 0}));
        injector->movePointer(0, 0);
        EXPECT_EQ(mice().back().location, c.point) << "a relative move goes on from the unrounded point";
    }
}

TEST_F(InjectorTest, AbsolutePointerActions) {
    using Action = AbsolutePointerAction::Action;
    // 101 points wide and high, so that 0.5 maps to exactly 50.
    displays.setDisplays({{0, 0, 101, 101}});
    const auto at = [](MouseEventType type, std::int64_t state, MouseButtonNumber button = MouseButtonNumber::left) {
        return MouseEvent{.type = type, .location = {50, 50}, .button = button, .clickState = state, .flags = 0};
    };
    struct Case {
        Action action;
        bool dragging;                  // the left button is down from the case before
        std::vector<MouseEvent> after;  // the events after the move
    };
    const Case cases[] = {
        {Action::doubleClick,
         false,
         {at(MouseEventType::leftDown, 1), at(MouseEventType::leftUp, 1), at(MouseEventType::leftDown, 2),
          at(MouseEventType::leftUp, 2)}},
        {Action::rightClick,
         false,
         {at(MouseEventType::rightDown, 1, MouseButtonNumber::right),
          at(MouseEventType::rightUp, 1, MouseButtonNumber::right)}},
        {Action::leftDown, false, {at(MouseEventType::leftDown, 1)}},
        {Action::leftDown, true, {at(MouseEventType::leftDown, 1)}},  // posted again while down
        {Action::leftUp, true, {at(MouseEventType::leftUp, 1)}},
        {Action::move, false, {}},
    };
    // The cases run on one injector and depend on their order, as a button left down by one case
    // makes the next begin with a drag. The move comes before the action, so even leftUp is
    // preceded by a drag and not by a plain move.
    for (const auto& c : cases) {
        events.clear();
        const bool dragging = c.dragging;
        injector->performAbsolutePointer({0.5, 0.5, 0, c.action});
        auto expected = c.after;
        expected.insert(expected.begin(),
                        MouseEvent{.type = dragging ? MouseEventType::leftDragged : MouseEventType::moved,
                                   .location = {50, 50},
                                   .flags = 0});
        EXPECT_EQ(mice(), expected) << rawValue(c.action);
    }
    // A double click counts as the first two of a series.
    clock.advance(100ms);
    injector->performAbsolutePointer({0.5, 0.5, 0, Action::doubleClick});
    events.clear();
    clock.advance(100ms);
    injector->click(Button::left, 0);
    EXPECT_EQ(clickStates(mice()), std::vector<std::int64_t>{3});
}

// The action is leftDown on purpose: if a rejected action still changed the button state, the
// release at the end would post an event. NaN and infinities are refused in either coordinate, and
// infinities are not clamped to an edge as 1.5 is.
TEST_F(InjectorTest, AbsolutePointerDoesNothingWithoutDisplaysOrWithValuesThatAreNotNumbers) {
    displays.setDisplays({});
    injector->performAbsolutePointer({0.5, 0.5, 0, AbsolutePointerAction::Action::leftDown});
    displays.setDisplays({{0, 0, 100, 100}});
    for (const double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        injector->performAbsolutePointer({bad, 0.5, 0, AbsolutePointerAction::Action::leftDown});
        injector->performAbsolutePointer({0.5, bad, 0, AbsolutePointerAction::Action::leftDown});
    }
    EXPECT_TRUE(events.events().empty());
    injector->setButton(Button::left, false);  // the button never went down
    EXPECT_TRUE(events.events().empty());
}

}  // namespace
}  // namespace ravu::testing
