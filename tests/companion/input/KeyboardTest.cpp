/*
 * Drives an injector with key events, taps, chords, text and deletions, and compares what reaches
 * the recording event backend. Presses and releases through handleKeyEvent() name an owner such as
 * "A", so a shared key stays down until its last owner lets go, while tapKey() names none. Typed
 * text and the input queued behind it move on when clock.advance() runs the timers, so a test has
 * to advance the clock before it looks at later output. Clearing the recorded events between
 * phases leaves the injector's held keys and owners as they were.
 */
#include <gtest/gtest.h>

#include "InjectorTestFixture.h"
#include "companion/input/KeyCodeMap.h"

namespace ravu::testing {
namespace {

using namespace std::chrono_literals;
using platform::KeyStroke;

// Flags come from the modifiers passed in plus the key's own. Tapping shift with command gives
// 0x120000 on the press (command 0x100000 plus shift 0x20000), but 0x100000 on the release,
// because shift no longer counts as down by then. "left" carries 0xA00000 with no modifiers at
// all, and "f5" adds 0x800000 to the 0x120000 of shift and command. An unknown name such as
// "hyper" posts nothing, not even its modifiers.
TEST_F(InjectorTest, TapKeyPostsPressAndReleaseWithItsFlags) {
    struct Case {
        const char* name;
        std::vector<KeyModifier> modifiers;
        std::vector<KeyStroke> expected;
    };
    const Case cases[] = {
        {"Return", {}, {down(36), up(36)}},
        {"caps_lock", {}, {down(57), up(57)}},  // an ordinary key, not a flags change
        {"shift", {KeyModifier::command}, {modifierDown(56, 0x120000), modifierUp(56, 0x100000)}},
        {"left", {}, {down(123, 0xA00000), up(123, 0xA00000)}},
        {"f5", {KeyModifier::shift, KeyModifier::command}, {down(96, 0x920000), up(96, 0x920000)}},
        {"c", {KeyModifier::control, KeyModifier::option}, {down(8, 0xC0000), up(8, 0xC0000)}},
        {"hyper", {KeyModifier::command}, {}},
    };
    for (const auto& c : cases) {
        events.clear();
        injector->tapKey(c.name, c.modifiers);
        EXPECT_EQ(keys(), c.expected) << c.name;
    }
    EXPECT_TRUE(events.keysDown().empty());
}

// A tap of a key that is down starts with an extra release, so that the tap's own press is a real
// transition: up, down, up. The tap leaves the key up for both owners and erases them, which is
// why A's later release posts nothing instead of a second up. Names match whatever their case: "A"
// taps the key pressed as "a".
TEST_F(InjectorTest, TappingAHeldKeyReleasesItFirstAndForgetsItsOwners) {
    injector->handleKeyEvent(keyEvent("a", true, {KeyModifier::shift}), "A");
    injector->handleKeyEvent(keyEvent("a", true), "B");
    injector->handleKeyEvent(keyEvent("command", true), "B");
    events.clear();
    injector->tapKey("A", {});
    injector->tapKey("command", {});
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{up(0), down(0), up(0), modifierUp(55, 0), modifierDown(55, kCommand),
                                              modifierUp(55, 0)}));
    EXPECT_TRUE(events.keysDown().empty());
    events.clear();
    injector->handleKeyEvent(keyEvent("a", false), "A");
    EXPECT_TRUE(keys().empty());
}

TEST_F(InjectorTest, AKeyHeldByTwoOwnersGoesUpWithTheLastRelease) {
    injector->handleKeyEvent(keyEvent("a", true), "A");
    injector->handleKeyEvent(keyEvent("a", true), "B");
    // B's press adds an owner but no stroke, as the key is down already.
    EXPECT_EQ(keys(), std::vector<KeyStroke>{down(0)});
    injector->handleKeyEvent(keyEvent("a", false), "A");
    EXPECT_EQ(keys(), std::vector<KeyStroke>{down(0)});
    injector->handleKeyEvent(keyEvent("a", false), "A");  // A no longer holds it
    injector->handleKeyEvent(keyEvent("a", false), "C");  // C never did
    EXPECT_EQ(events.keysDown(), std::set<std::uint16_t>{0});
    // B is the last owner left, so this release posts the up, with the modifiers of this very
    // event (shift) and not those of the earlier presses.
    injector->handleKeyEvent(keyEvent("a", false, {KeyModifier::shift}), "B");
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{down(0), up(0, kShift)}));
    EXPECT_TRUE(events.keysDown().empty());
}

// A repeat is accepted or dropped by who holds the key, not by whether the key is down. Key "b" is
// down when A repeats it, yet A never pressed it, so nothing is posted and A does not become an
// owner.
TEST_F(InjectorTest, RepeatedPresses) {
    // A repeat from an owner that does not hold the key is dropped, also when others hold it.
    injector->handleKeyEvent(keyEvent("a", true, {}, true), "A");
    injector->handleKeyEvent(keyEvent("b", true), "B");
    injector->handleKeyEvent(keyEvent("b", true, {}, true), "A");
    // The holder's repeat of an ordinary key is posted as an autorepeat with the event's modifiers.
    injector->handleKeyEvent(keyEvent("b", true, {KeyModifier::shift}, true), "B");
    // A second plain press by the holder and a repeat of a held modifier post nothing.
    injector->handleKeyEvent(keyEvent("b", true), "B");
    injector->handleKeyEvent(keyEvent("shift", true), "B");
    injector->handleKeyEvent(keyEvent("shift", true, {}, true), "B");
    EXPECT_EQ(keys(),
              (std::vector<KeyStroke>{down(11), KeyStroke{11, true, kShift, false, true}, modifierDown(56, kShift)}));
    // A's repeat made it no owner of "b": B's release lets it go.
    events.clear();
    injector->handleKeyEvent(keyEvent("b", false), "B");
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{up(11, 0)}));
}

// A modifier's stroke carries the modifiers held after the change. Both command keys count
// separately, hence command twice in the held list, and letting go of the left one (55) still
// posts kCommand because the right one (54) is down. Only when 54 goes up too do the flags reach
// 0.
TEST_F(InjectorTest, ModifierKeysCarryTheHeldModifiers) {
    injector->handleKeyEvent(keyEvent("right_command", true), "A");
    injector->handleKeyEvent(keyEvent("Command", true), "A");
    injector->handleKeyEvent(keyEvent("shift", true), "A");
    EXPECT_EQ(injector->currentHeldModifiers(),
              (std::vector<KeyModifier>{KeyModifier::command, KeyModifier::command, KeyModifier::shift}));
    // An ordinary key takes the event's modifiers, not the held ones.
    injector->handleKeyEvent(keyEvent("a", true), "A");
    injector->handleKeyEvent(keyEvent("shift", false), "A");
    injector->handleKeyEvent(keyEvent("command", false), "A");
    injector->handleKeyEvent(keyEvent("right_command", false), "A");
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{modifierDown(54, kCommand), modifierDown(55, kCommand),
                                              modifierDown(56, kCommand | kShift), down(0), modifierUp(56, kCommand),
                                              modifierUp(55, kCommand), modifierUp(54, 0)}));
}

TEST_F(InjectorTest, UnknownKeyNamesAreIgnored) {
    injector->handleKeyEvent(keyEvent("hyper", true), "A");
    injector->handleKeyEvent(keyEvent("", true), "A");
    injector->performCustomChord(CustomChord{"hyper", {KeyModifier::command}});
    // Gives later steps of the chord time to run, so the check also covers strokes that would come
    // from a timer.
    clock.advance(100ms);
    injector->releaseAll();  // nothing was held to let go of
    EXPECT_TRUE(events.events().empty());
}

// Ordinary keys go up while the modifiers are still held, so the release of "a" carries option and
// shift. Then shift goes up with option left in its flags. Option itself posts nothing here, since
// B holds it as well.
TEST_F(InjectorTest, ReleaseOwnerLetsGoOfOrdinaryKeysFirstAndKeepsOtherOwnersKeys) {
    injector->handleKeyEvent(keyEvent("shift", true), "A");
    injector->handleKeyEvent(keyEvent("a", true), "A");
    injector->handleKeyEvent(keyEvent("option", true), "A");
    injector->handleKeyEvent(keyEvent("option", true), "B");
    injector->handleKeyEvent(keyEvent("z", true), "B");
    events.clear();
    injector->releaseOwner("A");
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{up(0, kOption | kShift), modifierUp(56, kOption)}));
    // The set of keys that are down survives events.clear(), so it still reflects the presses made
    // before it.
    EXPECT_EQ(events.keysDown(), (std::set<std::uint16_t>{6, 58}));  // option and z stay down for B
    events.clear();
    injector->releaseOwner("B");
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{up(6, kOption), modifierUp(58, 0)}));
}

// All owners lose their keys in one call, whatever their names, and a held left button is released
// too. The button goes up where the pointer is now, (40, 50), and still carries command and shift.
// The modifiers then go one by one, each with the flags of those that remain: 55 with shift, 56
// with 0.
TEST_F(InjectorTest, ReleaseAllLetsGoOfEverythingOrdinaryKeysFirst) {
    injector->handleKeyEvent(keyEvent("command", true), "A");
    injector->handleKeyEvent(keyEvent("left", true), "B");
    injector->handleKeyEvent(keyEvent("shift", true), "dictate-B");
    injector->setButton(RavuDatagram::MouseButton::left, true);
    events.clear();
    events.setPointerLocation(Point{40, 50});
    injector->releaseAll();
    EXPECT_EQ(mice(), (std::vector<platform::MouseEvent>{{.type = platform::MouseEventType::leftUp,
                                                          .location = {40, 50},
                                                          .clickState = 1,
                                                          .flags = kCommand | kShift}}));
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{up(123, kCommand | kShift | 0xA00000), modifierUp(55, kShift),
                                              modifierUp(56, 0)}));
    EXPECT_TRUE(events.keysDown().empty());
    events.clear();
    injector->setButton(RavuDatagram::MouseButton::left, false);  // the button is up already
    EXPECT_TRUE(events.events().empty());
}

// A 1.5 ms pause between chunks, on the main loop: nothing blocks.
TEST_F(InjectorTest, TypedTextGoesInChunksOfTwentyUnitsThatKeepCharactersWhole) {
    struct Case {
        std::string text;
        std::vector<std::size_t> chunkUnits;
    };
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
    // A chunk closes early rather than split a surrogate pair. 19 x's, the emoji and "y" are 22
    // units: the pair would take units 20 and 21, so the first chunk ends at 19 and the second has
    // 2 + 1 = 3. With 18 x's the pair ends exactly at 20 and stays in the first chunk. Eleven
    // emoji are 22 units, split after the tenth.
    const Case cases[] = {
        {std::string(45, 'x'), {20, 20, 5}},
        {std::string(20, 'x'), {20}},
        {std::string(19, 'x') + emoji + "y", {19, 3}},  // the pair would straddle the boundary
        {std::string(18, 'x') + emoji + "y", {20, 1}},
        {emoji + emoji + emoji + emoji + emoji + emoji + emoji + emoji + emoji + emoji + emoji, {20, 2}},
        {"caf\xC3\xA9 \xE2\x82\xAC", {6}},
        {"bad \xFF\xFE bytes", {12}},  // each invalid byte becomes one replacement character
    };
    for (const auto& c : cases) {
        events.clear();
        injector->typeText(c.text, false);
        // The first chunk is posted within typeText() itself, and later ones come from timers. One
        // microsecond before the pause ends the count must be unchanged, so after chunk n there
        // are exactly 2n events, a down and an up for each chunk.
        for (std::size_t chunk = 1; chunk < c.chunkUnits.size(); ++chunk) {
            EXPECT_EQ(events.eventsOf<platform::UnicodeText>().size(), 2 * chunk) << c.text;
            clock.advance(1499us);
            EXPECT_EQ(events.eventsOf<platform::UnicodeText>().size(), 2 * chunk) << c.text;
            clock.advance(1us);
        }
        const auto texts = events.eventsOf<platform::UnicodeText>();
        ASSERT_EQ(texts.size(), 2 * c.chunkUnits.size()) << c.text;
        std::u16string joined;
        for (std::size_t i = 0; i < c.chunkUnits.size(); ++i) {
            EXPECT_EQ(texts[2 * i].text.size(), c.chunkUnits[i]) << c.text;
            EXPECT_TRUE(texts[2 * i].isDown);
            EXPECT_EQ(texts[2 * i + 1], (platform::UnicodeText{texts[2 * i].text, false, 0}));
            EXPECT_EQ(texts[2 * i].flags, 0u);
            joined += texts[2 * i].text;
        }
        // The chunks put together must equal Qt's own decoding of the UTF-8 input, so nothing is
        // lost, doubled or reordered at a boundary, and invalid bytes are replaced the same way.
        EXPECT_EQ(joined, QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size())).toStdU16String());
        EXPECT_TRUE(keys().empty());
        EXPECT_EQ(clock.pendingTimers(), 0u);
    }
    EXPECT_TRUE(clock.blocks().empty());
}

TEST_F(InjectorTest, TypedTextPressesReturnOnlyWhenAskedAndNeverForEmptyText) {
    injector->typeText("", true);
    EXPECT_TRUE(events.events().empty());
    injector->typeText("ok", true);
    ASSERT_EQ(events.events().size(), 4u);
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{down(36), up(36)}));
    // Two of the four events are Return's strokes, so text at index 1 shows that the text pair
    // comes before Return.
    EXPECT_TRUE(std::holds_alternative<platform::UnicodeText>(events.events()[1]));
}

// A text of any length leaves the main loop free between its slices: pointer input goes on
// meanwhile, keyboard input waits behind the text and lands after it, in order; releasing
// everything drops what is left of the text but lets no held key lose its release.
TEST_F(InjectorTest, LongTextIsTypedInSlicesThatKeyboardInputWaitsBehind) {
    const std::string text(1000, 'x');
    injector->typeText(text, false);
    EXPECT_EQ(events.eventsOf<platform::UnicodeText>().size(), 2u);
    injector->handleKeyEvent(keyEvent("a", true), "A");
    injector->handleKeyEvent(keyEvent("a", false), "A");
    injector->tapKey("return", {});
    injector->handleDatagram(RavuDatagram::pointerMove(3, 4));
    EXPECT_EQ(events.eventsOf<platform::MouseEvent>().size(), 1u) << "pointer input does not wait";
    EXPECT_TRUE(keys().empty());
    // 1000 units make 50 chunks, or 100 events. The first chunk went out at once and 48 pauses
    // bring 48 more, which leaves one chunk to come and the queue still waiting.
    clock.advance(1500us * 48);
    EXPECT_EQ(events.eventsOf<platform::UnicodeText>().size(), 98u);
    EXPECT_TRUE(keys().empty()) << "nothing overtakes the text";
    injector->deleteBackward(9);  // waits too, with its pause after eight presses
    clock.advance(1500us);
    EXPECT_EQ(events.eventsOf<platform::UnicodeText>().size(), 100u);
    // The last chunk lets the queue run in the same tick: "a" and Return give 4 strokes, and the
    // first eight deletions give 16. The ninth deletion waits for the 800 µs pause.
    EXPECT_EQ(keys().size(), 4u + 16u);
    clock.advance(800us);
    std::vector<KeyStroke> expected = {down(0), up(0), down(36), up(36)};
    for (int i = 0; i < 9; ++i) expected.insert(expected.end(), {down(51), up(51)});
    EXPECT_EQ(keys(), expected);
    EXPECT_TRUE(clock.blocks().empty()) << "the deletions waited on the main loop";

    events.clear();
    injector->typeText(text, false);
    injector->handleKeyEvent(keyEvent("b", true), "A");
    // The press of "b" is still queued behind the text at this point. It is posted and then
    // released, rather than dropped with the text, so its down and up stay paired.
    injector->releaseAll();
    EXPECT_EQ(events.eventsOf<platform::UnicodeText>().size(), 2u) << "the rest of the text is dropped";
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{down(11), up(11)}));
    // Longer than the 49 remaining chunks would have taken (73.5 ms), so a timer left running
    // would show up here as more text.
    clock.advance(100ms);
    EXPECT_EQ(events.eventsOf<platform::UnicodeText>().size(), 2u);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(InjectorTest, DeleteBackwardPressesDeleteWithPausesAndABound) {
    struct Case {
        std::int64_t count;
        std::size_t presses;
        std::size_t pauses;
    };
    // A pause follows each full group of eight presses, also when no press comes after it: 16
    // presses give 16 / 8 = 2 pauses, and 17 give 2 as well. Zero and negative counts do nothing.
    // 10000 is cut to 4000 presses, hence 4000 / 8 = 500 pauses.
    const Case cases[] = {{0, 0, 0}, {-3, 0, 0}, {1, 1, 0}, {16, 16, 2}, {17, 17, 2}, {10000, 4000, 500}};
    for (const auto& c : cases) {
        events.clear();
        // The recorded pauses pile up across the cases, as events.clear() does not touch them, so
        // each case counts from here. With no text waiting, deleteBackward() blocks for its pauses
        // instead of using timers.
        const auto pausesBefore = clock.blocks().size();
        injector->deleteBackward(c.count);
        const auto strokes = keys();
        ASSERT_EQ(strokes.size(), 2 * c.presses) << c.count;
        for (std::size_t i = 0; i < strokes.size(); ++i) EXPECT_EQ(strokes[i], i % 2 == 0 ? down(51) : up(51));
        EXPECT_EQ(clock.blocks().size() - pausesBefore, c.pauses) << c.count;
    }
    EXPECT_EQ(clock.blocks().back(), 800us);
}

// Covers each kind of input in turn, with the clock advanced so that delayed text and chord steps
// would have shown up. The 20 deletions would block twice in a live run, which makes the empty
// list of blocks meaningful.
TEST_F(InjectorTest, DryRunPostsNothingWakesNothingAndNeverPauses) {
    rebuild({}, true);
    injector->handleKeyEvent(keyEvent("a", true), "A");
    injector->tapKey("b", {});
    injector->typeText("secret words", true);
    injector->deleteBackward(20);
    injector->performSteppedChord("c", "command");
    clock.advance(100ms);
    injector->click(RavuDatagram::MouseButton::left, 0);
    injector->click(RavuDatagram::MouseButton::left, 0);
    injector->setButton(RavuDatagram::MouseButton::left, true);
    injector->handleDatagram(RavuDatagram::pointerMove(3, 4));
    injector->wakeDisplayIfNeeded(true);
    EXPECT_TRUE(events.events().empty());
    EXPECT_EQ(userActivity.declarations(), 0);
    EXPECT_TRUE(clock.blocks().empty());
}

TEST_F(InjectorTest, DryRunNeedsExactlyOne) {
    // None of these values switches dry run on, not even "true" or "11", so the tap is posted as
    // usual. The variable is set before the second injector is built, and that injector posts to
    // the same recorder as the fixture's.
    for (const char* value : {"0", "true", "", "11"}) {
        ScopedEnvironment environment("RAVU_DRY_RUN", std::string(value));
        InputInjector other({}, backends());
        events.clear();
        other.tapKey("a", {});
        EXPECT_EQ(keys(), (std::vector<KeyStroke>{down(0), up(0)})) << value;
    }
}

}  // namespace
}  // namespace ravu::testing
