#include <gtest/gtest.h>

#include "InjectorTestFixture.h"

namespace ravu::testing {
namespace {

using namespace std::chrono_literals;
using platform::KeyStroke;

TEST_F(InjectorTest, SteppedChordPostsItsFourStepsFifteenMillisecondsApart) {
    struct Case {
        const char* modifier;
        std::uint16_t modifierCode;
        std::uint64_t flag;
    };
    // Any modifier name but control, option and shift gives the key the Command flag.
    const Case cases[] = {
        {"command", 55, kCommand}, {"control", 59, kControl}, {"option", 58, kOption}, {"shift", 56, kShift}};
    for (const auto& c : cases) {
        events.clear();
        injector->performSteppedChord("equal", c.modifier);
        EXPECT_EQ(keys(), std::vector<KeyStroke>{modifierDown(c.modifierCode, c.flag)}) << c.modifier;
        injector->releaseOwner("");  // the chord holds its keys as an owner of its own
        clock.advance(14ms);
        EXPECT_EQ(keys().size(), 1u);
        clock.advance(1ms);
        EXPECT_EQ(keys().back(), down(24, c.flag));
        clock.advance(15ms);
        EXPECT_EQ(keys().back(), up(24, c.flag));
        clock.advance(15ms);
        EXPECT_EQ(keys().back(), modifierUp(c.modifierCode, 0));
        EXPECT_EQ(keys().size(), 4u);
        EXPECT_TRUE(events.keysDown().empty());
        EXPECT_EQ(clock.pendingTimers(), 0u);
    }
}

TEST_F(InjectorTest, SteppedChordWithAnUnknownModifierNameUsesCommandForTheKey) {
    injector->performSteppedChord("v", "hyper");
    clock.advance(50ms);
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{down(9, kCommand), up(9, kCommand)}));
}

TEST_F(InjectorTest, ReleaseAllInAChordsFirstPauseStopsIt) {
    injector->performSteppedChord("equal", "command");
    clock.advance(5ms);
    injector->releaseAll();
    clock.advance(100ms);
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{modifierDown(55, kCommand), modifierUp(55, 0)}));
    EXPECT_TRUE(events.keysDown().empty());
}

TEST_F(InjectorTest, ReleaseAllAfterAChordPressedItsKeyLeavesNothingHeld) {
    injector->performSteppedChord("equal", "command");
    clock.advance(20ms);
    injector->releaseAll();
    clock.advance(100ms);
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{modifierDown(55, kCommand), down(24, kCommand), up(24, kCommand),
                                              modifierUp(55, 0)}));
}

TEST_F(InjectorTest, OverlappingChordsMergeTheirPressesOfTheSameKey) {
    injector->performSteppedChord("equal", "command");
    clock.advance(5ms);
    injector->performSteppedChord("equal", "command");
    clock.advance(100ms);
    // The second chord's presses find Command and "equal" already down and only join their owners;
    // each key goes up with its last owner's release (at 35 ms and 50 ms).
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{modifierDown(55, kCommand), down(24, kCommand), up(24, kCommand),
                                              modifierUp(55, 0)}));
    EXPECT_TRUE(events.keysDown().empty());
}

TEST_F(InjectorTest, CustomChordPressesModifiersInOrderAndReleasesThemInReverse) {
    injector->performCustomChord(CustomChord{"4", {KeyModifier::command, KeyModifier::shift}});
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{modifierDown(55, kCommand), modifierDown(56, kCommand | kShift)}));
    injector->releaseOwner("");  // the chord holds its keys as an owner of its own
    clock.advance(15ms);
    EXPECT_EQ(keys().back(), down(21, kCommand | kShift));
    clock.advance(15ms);
    EXPECT_EQ(keys().back(), up(21, kCommand | kShift));
    clock.advance(15ms);
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{modifierDown(55, kCommand), modifierDown(56, kCommand | kShift),
                                              down(21, kCommand | kShift), up(21, kCommand | kShift),
                                              modifierUp(56, kCommand), modifierUp(55, 0)}));
    EXPECT_TRUE(events.keysDown().empty());
}

TEST_F(InjectorTest, CustomChordWithoutModifiersIsAnImmediateTap) {
    injector->performCustomChord(CustomChord{"Tab", {}});
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{down(48), up(48)}));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(InjectorTest, CustomChordStoppedByReleaseAllKeepsAnotherOwnersModifier) {
    injector->performCustomChord(CustomChord{"a", {KeyModifier::option}});
    clock.advance(5ms);
    injector->releaseAll();
    injector->handleKeyEvent(keyEvent("option", true), "A");  // pressed anew by a session
    clock.advance(100ms);
    EXPECT_EQ(keys(),
              (std::vector<KeyStroke>{modifierDown(58, kOption), modifierUp(58, 0), modifierDown(58, kOption)}));
    EXPECT_EQ(events.keysDown(), std::set<std::uint16_t>{58});
    events.clear();
    injector->releaseOwner("A");  // the session alone holds it now
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{modifierUp(58, 0)}));
}

TEST_F(InjectorTest, ChordStepsDieWithTheInjector) {
    injector->performSteppedChord("equal", "command");
    injector->performCustomChord(CustomChord{"a", {KeyModifier::option}});
    injector.reset();
    events.clear();
    clock.advance(100ms);
    EXPECT_TRUE(events.events().empty());
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace ravu::testing
