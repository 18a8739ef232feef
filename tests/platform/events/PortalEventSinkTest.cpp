/*
 * Feeds host events to a PortalEventSink and compares the calls that reach a recording input,
 * written as strings, with the expected ones. The fixture builds the sink on first use and keeps
 * it between batches, so held keys, the click series and the pointer's place carry over from one
 * posted() call to the next within a test. Resetting the sink ends that state, which the tests use
 * both to start a new click series and to see what is released at destruction.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "platform/events/PortalEventSink.h"
#include "platform/events/XkbTypingLayout.h"
#include "testing/EventLoopWait.h"
#include "testing/LogCapture.h"
#include "testing/platform/events/RecordingRemoteDesktopInput.h"

namespace ravu::platform {
namespace {

using Calls = std::vector<std::string>;

// The report of left-out characters waits for the text's last slice on a timer.
std::vector<std::string> reportsWithin(const test::LogCapture& log, int milliseconds) {
    // Returns early at the first message; the extra round of events after it lets a second report
    // that is already due show up, so a test expecting one report would notice it.
    testing::waitUntil([&] { return !log.messages().empty(); }, std::chrono::milliseconds(milliseconds));
    QCoreApplication::processEvents();
    return log.messages();
}

constexpr std::uint64_t kCommand = EventFlags::kCommand;
constexpr std::uint64_t kShift = EventFlags::kShift;
// Key codes as the host events carry them; the expected calls show their evdev counterparts: 0
// becomes 30, 8 becomes 46 and 56 becomes 42.
constexpr std::uint16_t kMacA = 0;
constexpr std::uint16_t kMacC = 8;
constexpr std::uint16_t kMacShift = 56;

// Two shared screens side by side, listed by the desktop in the opposite order.
const std::vector<PortalStream> kStreams{{43, Point{1280, 0}, 1024, 768}, {41, Point{0, 0}, 1280, 800}};

class PortalEventSinkTest : public ::testing::Test {
protected:
    explicit PortalEventSinkTest(const char* layout = "us") : m_layout(XkbTypingLayout::fromNames(layout)) {}

    PortalEventSink& sink() {
        // Made again after m_sink.reset(), with the same input and the same m_pointer, so the new
        // sink has no click series behind it although the pointer record has lived on.
        if (!m_sink) m_sink = std::make_unique<PortalEventSink>(m_input, m_displays, *m_layout, m_pointer);
        return *m_sink;
    }
    Calls posted(const std::vector<HostEvent>& events) {
        // Drops the calls of earlier batches, so the result holds just what these events caused.
        m_input.clear();
        for (const HostEvent& event : events) sink().post(event);
        return m_input.calls();
    }

    RecordingRemoteDesktopInput m_input;
    std::vector<PortalStream> m_streams = kStreams;
    // Reads m_streams at the time of the call; the second source gives no rectangles, so the
    // streams alone describe the displays.
    PortalDisplays m_displays{[this] { return m_streams; }, [] { return std::vector<Rect>{}; }};
    std::unique_ptr<XkbTypingLayout> m_layout;
    PointerWhereabouts m_pointer;
    // Has to stay the last member: it is destroyed first, and its destructor still sends releases
    // to m_input.
    std::unique_ptr<PortalEventSink> m_sink;
};

KeyStroke key(std::uint16_t code, bool down, std::uint64_t flags = 0, bool autorepeat = false) {
    return KeyStroke{code, down, flags, false, autorepeat};
}
// A change of the modifier itself: the flags are those in force after it, so a release of the sole
// held modifier passes 0.
KeyStroke modifier(std::uint16_t code, bool down, std::uint64_t flagsAfter) {
    return KeyStroke{code, down, flagsAfter, true, false};
}
// Without a delta the event is an absolute position; with one it is a relative move whose target
// is still given in `at`. Types other than the right button's, moves included, carry the left
// button.
MouseEvent mouse(MouseEventType type, Point at, std::int64_t clickState = 0, std::optional<MouseDelta> delta = {},
                 std::optional<std::uint64_t> flags = {}) {
    const MouseButtonNumber button = type == MouseEventType::rightDown || type == MouseEventType::rightUp
                                         ? MouseButtonNumber::right
                                         : MouseButtonNumber::left;
    return MouseEvent{type, at, button, clickState, delta, flags};
}

TEST_F(PortalEventSinkTest, KeysGoByEvdevCodeWithTheirModifiersPressedAroundThem) {
    EXPECT_EQ(posted({key(kMacC, true, kCommand), key(kMacC, false, kCommand)}),
              (Calls{"keycode 29 down", "keycode 46 down", "keycode 29 up", "keycode 46 up"}));
    // A held Shift stays down from its press to its release; the keys between need nothing more.
    EXPECT_EQ(posted({modifier(kMacShift, true, kShift), key(kMacA, true, kShift), key(kMacA, false, kShift),
                      modifier(kMacShift, false, 0)}),
              (Calls{"keycode 42 down", "keycode 30 down", "keycode 30 up", "keycode 42 up"}));
}

TEST_F(PortalEventSinkTest, TheDesktopRepeatsHeldKeysItselfAndReleasesGoToWhatWasPressed) {
    // Two of the four events cause nothing: the autorepeat press, and the second release, which
    // finds no key held.
    EXPECT_EQ(posted({key(kMacA, true), key(kMacA, true, 0, true), key(kMacA, false), key(kMacA, false)}),
              (Calls{"keycode 30 down", "keycode 30 up"}));
    EXPECT_EQ(posted({key(63, true), key(63, false)}), Calls{});  // fn has no key
}

TEST_F(PortalEventSinkTest, TextGoesAsTheLayoutsKeysymsAndWhatItCannotTypeIsCountedOnce) {
    test::LogCapture log("com.ravu.companion.Input");
    // The release event repeats the text but types nothing and adds nothing to the count. Letters
    // go as their own keysyms, so "A" is 0x41 with no Shift around it, and the newline goes as
    // Return, 0xff0d.
    const Calls calls = posted({UnicodeText{u"aA \u00e9\n\u0007", true, 0}, UnicodeText{u"aA \u00e9\n", false, 0}});
    EXPECT_EQ(calls, (Calls{"keysym 0x61 down", "keysym 0x61 up", "keysym 0x41 down", "keysym 0x41 up",
                            "keysym 0x20 down", "keysym 0x20 up", "keysym 0xff0d down", "keysym 0xff0d up"}));
    posted({UnicodeText{u"\u00e9\u00e8", true, 0}});
    EXPECT_EQ(reportsWithin(log, 5000),
              (std::vector<std::string>{
                  "typed text: left out 3 character(s) that the desktop's keyboard layout cannot type"}));
}

class FrenchLayout : public PortalEventSinkTest {
protected:
    FrenchLayout() : PortalEventSinkTest("fr") {}
};

// The same character that the "us" layout leaves out goes through here as keysym 0xe9.
TEST_F(FrenchLayout, ItsOwnCharactersAreTyped) {
    EXPECT_EQ(posted({UnicodeText{u"\u00e9", true, 0}}), (Calls{"keysym 0xe9 down", "keysym 0xe9 up"}));
}

TEST_F(PortalEventSinkTest, AbsolutePositionsGoToTheStreamOfTheDisplayUnderThem) {
    // The call takes coordinates within the stream: 1300.5 less the display's origin of 1280 is
    // 20.5. The pointer location stays in the coordinates of the whole desktop. As stream 43 is
    // listed first but lies on the right, choosing by list position would fail here.
    EXPECT_EQ(posted({mouse(MouseEventType::moved, {1300.5, 10})}), Calls{"absolute 43 20.5 10"});
    EXPECT_EQ(sink().pointerLocation(), (Point{1300.5, 10}));
    EXPECT_EQ(posted({mouse(MouseEventType::moved, {639.5, 399.5})}), Calls{"absolute 41 639.5 399.5"});
    // Off every display: the nearest one's edge.
    EXPECT_EQ(posted({mouse(MouseEventType::moved, {5000, 5000})}), Calls{"absolute 43 1023 767"});
}

TEST_F(PortalEventSinkTest, RelativeMovesKeepTheirFractionOnceThePointerIsKnown) {
    // Unknown: the rounded delta as it comes.
    EXPECT_EQ(posted({mouse(MouseEventType::moved, {3, 4}, 0, MouseDelta{3, 4})}), Calls{"motion 3 4"});
    EXPECT_FALSE(sink().pointerLocation());
    posted({mouse(MouseEventType::moved, {100, 100})});
    // The motion is the distance between the event's place and the last known one, not the rounded
    // delta: 100 to 100.4 gives 0.4 although the delta says 0, and 100.4 to 100.8 gives 0.4
    // although it says 1.
    EXPECT_EQ(posted({mouse(MouseEventType::moved, {100.4, 100.4}, 0, MouseDelta{0, 0}),
                      mouse(MouseEventType::leftDragged, {100.8, 100.8}, 0, MouseDelta{1, 1})}),
              (Calls{"motion 0.4 0.4", "motion 0.4 0.4"}));
}

TEST_F(PortalEventSinkTest, ClicksStayWhereThePointerIsAndFollowTheClickSeries) {
    // The pointer's place is not known: a click there does not move it.
    EXPECT_EQ(posted({mouse(MouseEventType::leftDown, {0, 0}, 1), mouse(MouseEventType::leftUp, {0, 0}, 1)}),
              (Calls{"button 272 down", "button 272 up"}));
    // Elsewhere than the pointer is known to be: moved there first. Command is Control.
    posted({mouse(MouseEventType::moved, {10, 10})});
    // Control is pressed and let go around the press and again around the release, and the move
    // comes before the button so that the click lands at its own place.
    EXPECT_EQ(posted({mouse(MouseEventType::rightDown, {20, 30}, 1, {}, kCommand),
                      mouse(MouseEventType::rightUp, {20, 30}, 1, {}, kCommand)}),
              (Calls{"keycode 29 down", "absolute 41 20 30", "button 273 down", "keycode 29 up", "keycode 29 down",
                     "button 273 up", "keycode 29 up"}));
    // A series that goes on needs nothing more; one that starts at state 3 needs the two before.
    EXPECT_EQ(posted({mouse(MouseEventType::leftDown, {20, 30}, 2), mouse(MouseEventType::leftUp, {20, 30}, 2)}),
              (Calls{"button 272 down", "button 272 up"}));
    // Forgets the click series, so the next click at state 3 has no clicks before it.
    m_sink.reset();
    EXPECT_EQ(posted({mouse(MouseEventType::leftDown, {20, 30}, 3), mouse(MouseEventType::leftUp, {20, 30}, 3)}),
              (Calls{"button 272 down", "button 272 up", "button 272 down", "button 272 up", "button 272 down",
                     "button 272 up"}));
}

TEST_F(PortalEventSinkTest, PixelScrollingIsAxisMotionEndedWithAFinishAndLinesAreSteps) {
    const auto scroll = [](std::int32_t vertical, std::int32_t horizontal, ScrollPhase phase,
                           MomentumPhase momentum = MomentumPhase::none, ScrollUnit unit = ScrollUnit::pixel) {
        return ScrollWheel{unit, vertical, horizontal, 0, 0, phase, momentum, 0};
    };
    // Pixels are divided by 4 with the sign turned: 40 up gives -10, -8 sideways gives 2, and 6
    // gives -1.5. The empty start sends nothing, while the gesture and its momentum each end with
    // a finish of their own.
    EXPECT_EQ(posted({scroll(0, 0, ScrollPhase::began), scroll(40, -8, ScrollPhase::changed),
                      scroll(0, 0, ScrollPhase::ended), scroll(6, 0, ScrollPhase::none, MomentumPhase::begin),
                      scroll(0, 0, ScrollPhase::none, MomentumPhase::end)}),
              (Calls{"axis 2 -10", "axis 0 0 finish", "axis 0 -1.5", "axis 0 0 finish"}));
    // Lines are neither scaled nor finished, only turned in sign; axis 0 is the vertical one and
    // axis 1 the horizontal one.
    EXPECT_EQ(posted({scroll(3, -2, ScrollPhase::none, MomentumPhase::none, ScrollUnit::line)}),
              (Calls{"discrete 0 -3", "discrete 1 2"}));
}

TEST_F(PortalEventSinkTest, WhatIsHeldIsLetGoWhenTheSinkGoes) {
    posted({modifier(kMacShift, true, kShift), key(kMacA, true, kShift), mouse(MouseEventType::leftDown, {0, 0}, 1)});
    m_input.clear();
    m_sink.reset();
    // The ordinary key goes up before the modifier held around it, and the mouse button comes
    // last.
    EXPECT_EQ(m_input.calls(), (Calls{"keycode 30 up", "keycode 42 up", "button 272 up"}));
}

}  // namespace
}  // namespace ravu::platform
