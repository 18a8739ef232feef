// clang-format off
// gtest and Qt before the X11 headers, whose macros (None, Bool, Status) break theirs.
#include "platform/X11Connection.h"
#include "platform/events/X11EventSink.h"
#include "platform/events/X11HeldKeyRepeat.h"
#include <gtest/gtest.h>
#include "testing/EventLoopWait.h"
#include "testing/PrivateXServer.h"
#include "testing/X11TestWindow.h"
#include <X11/keysym.h>
// clang-format on

#include <algorithm>
#include <set>

namespace ravu::platform {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kMacA = 0;
constexpr std::uint16_t kMacC = 8;
constexpr std::uint16_t kMacEscape = 53;
constexpr std::uint16_t kMacCommand = 55;
constexpr std::uint16_t kMacShift = 56;
constexpr std::uint16_t kMacF13 = 105;

class X11EventSinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = new ravu::testing::PrivateXServer; }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(s_server->started());
        window = std::make_unique<ravu::testing::TestWindow>(s_server->name());
        ASSERT_TRUE(window->ready());
        sink = openSink();
        ASSERT_NE(sink, nullptr);
    }

    std::unique_ptr<X11EventSink> openSink(X11EventSink::Options options = {}) {
        auto opened = X11EventSink::open(s_server->name().c_str(), options);
        if (auto* made = std::get_if<std::unique_ptr<X11EventSink>>(&opened)) return std::move(*made);
        ADD_FAILURE() << std::get<std::string>(opened);
        return nullptr;
    }

    void key(std::uint16_t code, bool down, std::uint64_t flags = 0, bool flagsChanged = false) {
        sink->post(KeyStroke{code, down, flags, flagsChanged, false});
    }

    // The server handles each connection's requests in order, but not the two connections'
    // requests in the order they were sent: a round trip on the backend's connection makes the
    // server finish what the backend sent before the test looks at the server's state.
    void syncSink() { sink->sync(); }

    // The key presses before an Escape tapped as a marker.
    std::vector<XEvent> keyPressesUpToMarker() {
        key(kMacEscape, true);
        key(kMacEscape, false);
        auto presses = window->collectUntil(
            [this](const XEvent& e) { return e.type == KeyPress && window->keysymOf(e) == XK_Escape; },
            [](const XEvent& e) { return e.type == KeyPress; });
        syncSink();
        return presses;
    }

    // The button presses before a middle click posted as a marker.
    std::vector<unsigned> buttonPressesUpToMarker() {
        sink->post(MouseEvent{.type = MouseEventType::otherDown, .button = MouseButtonNumber::center, .clickState = 1});
        sink->post(MouseEvent{.type = MouseEventType::otherUp, .button = MouseButtonNumber::center, .clickState = 1});
        std::vector<unsigned> buttons;
        for (const auto& press :
             window->collectUntil([](const XEvent& e) { return e.type == ButtonPress && e.xbutton.button == 2; },
                                  [](const XEvent& e) { return e.type == ButtonPress; })) {
            buttons.push_back(press.xbutton.button);
        }
        return buttons;
    }

    static ravu::testing::PrivateXServer* s_server;
    std::unique_ptr<ravu::testing::TestWindow> window;
    std::unique_ptr<X11EventSink> sink;
};

ravu::testing::PrivateXServer* X11EventSinkTest::s_server = nullptr;

TEST_F(X11EventSinkTest, PointerMoveIsSeenByQueryPointer) {
    sink->post(MouseEvent{.type = MouseEventType::moved, .location = {321.4, 456.6}});
    EXPECT_EQ(sink->pointerLocation(), (Point{321, 457}));
    const auto pointer = queryRootPointer(window->display());
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->x, 321);
    EXPECT_EQ(pointer->y, 457);
}

// The place last posted or read is reported without asking the server; another client's move
// shows once the last read is older than the trust age, however recently a move was posted.
TEST_F(X11EventSinkTest, PointerPlaceIsAskedForOnlyOnceTheLastReadHasAged) {
    std::chrono::steady_clock::time_point now;
    sink = openSink({.pointerTrustAge = 100ms, .now = [&now] { return now; }});
    Display* other = window->display();
    const auto warp = [other](int x, int y) {
        XWarpPointer(other, 0, DefaultRootWindow(other), 0, 0, 0, 0, x, y);
        XSync(other, False);
    };
    sink->post(MouseEvent{.type = MouseEventType::moved, .location = {100, 200}});
    EXPECT_EQ(sink->pointerLocation(), (Point{100, 200}));  // read at 0 ms
    warp(700, 500);
    now += 60ms;
    EXPECT_EQ(sink->pointerLocation(), (Point{100, 200})) << "trusted, not asked";
    now += 50ms;
    EXPECT_EQ(sink->pointerLocation(), (Point{700, 500})) << "read again at 110 ms";

    now += 90ms;
    sink->post(MouseEvent{.type = MouseEventType::moved, .location = {10, 20}});
    EXPECT_EQ(sink->pointerLocation(), (Point{10, 20})) << "the posted place";
    sink->sync();
    warp(300, 400);
    now += 15ms;  // 105 ms after the read, 15 ms after the post
    EXPECT_EQ(sink->pointerLocation(), (Point{300, 400}));
}

// Events of a batch wait in the connection until the outermost batch ends, then go out at once.
TEST_F(X11EventSinkTest, ABatchSendsItsEventsWhenItEnds) {
    const auto serverPointer = [this] {
        const auto pointer = queryRootPointer(window->display());
        return pointer ? Point{static_cast<double>(pointer->x), static_cast<double>(pointer->y)} : Point{-1, -1};
    };
    sink->post(MouseEvent{.type = MouseEventType::moved, .location = {10, 10}});
    sink->sync();
    sink->beginBatch();
    sink->beginBatch();
    sink->post(MouseEvent{.type = MouseEventType::moved, .location = {400, 300}});
    sink->endBatch();
    EXPECT_EQ(serverPointer(), (Point{10, 10})) << "not sent while the outer batch lasts";
    sink->endBatch();
    testing::waitUntil([&] { return serverPointer() == Point{400, 300}; }, std::chrono::seconds(5));
    EXPECT_EQ(serverPointer(), (Point{400, 300}));
}

TEST_F(X11EventSinkTest, KeyPressReachesTheFocusedWindowWithoutModifiers) {
    key(kMacA, true);
    key(kMacA, false);
    const auto presses = keyPressesUpToMarker();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(window->keysymOf(presses[0]), static_cast<KeySym>(XK_a));
    EXPECT_EQ(presses[0].xkey.state & (ShiftMask | ControlMask | Mod1Mask), 0u);
}

TEST_F(X11EventSinkTest, CommandChordPressesControlAndReleasesItAfterwards) {
    key(kMacCommand, true, EventFlags::kCommand, true);
    key(kMacC, true, EventFlags::kCommand);
    key(kMacC, false, EventFlags::kCommand);
    key(kMacCommand, false, 0, true);
    const auto presses = keyPressesUpToMarker();
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(window->keysymOf(presses[0]), static_cast<KeySym>(XK_Control_L));
    EXPECT_EQ(window->keysymOf(presses[1]), static_cast<KeySym>(XK_c));
    EXPECT_EQ(presses[1].xkey.state & (ControlMask | ShiftMask | Mod1Mask), static_cast<unsigned>(ControlMask));
    EXPECT_FALSE(window->isKeyDown(XK_Control_L));
}

TEST_F(X11EventSinkTest, FlagsOfAnOrdinaryKeyApplyOnlyToThatKey) {
    // Shift is held by a modifier change; a key posted with Option alone sees Alt and not Shift,
    // and Shift is down again afterwards.
    key(kMacShift, true, EventFlags::kShift, true);
    key(kMacA, true, EventFlags::kOption);
    key(kMacA, false, EventFlags::kOption);
    const auto presses = keyPressesUpToMarker();
    ASSERT_EQ(presses.size(), 4u);  // Shift, Alt, "a", Shift again
    EXPECT_EQ(window->keysymOf(presses[2]), static_cast<KeySym>(XK_a));
    EXPECT_EQ(presses[2].xkey.state & (ControlMask | ShiftMask | Mod1Mask), static_cast<unsigned>(Mod1Mask));
    EXPECT_TRUE(window->isKeyDown(XK_Shift_L));
    EXPECT_FALSE(window->isKeyDown(XK_Alt_L));
    sink.reset();  // a destroyed backend lets go of what it holds
    EXPECT_FALSE(window->isKeyDown(XK_Shift_L));
}

TEST_F(X11EventSinkTest, TypedUnicodeTextArrivesAndTheKeymapIsRestored) {
    const auto keymapBefore = window->keymap();
    const std::u16string text = u"h\u00e9\u20ac \U0001F600\u00e9\n";
    sink->post(UnicodeText{text, true, 0});
    sink->post(UnicodeText{text, false, 0});

    EXPECT_EQ(window->typedText(keyPressesUpToMarker()), U"h\u00e9\u20ac \U0001F600\u00e9\n");
    EXPECT_NE(window->keymap(), keymapBefore);

    testing::waitUntil([&] { return window->keymap() == keymapBefore; }, std::chrono::seconds(5));
    EXPECT_EQ(window->keymap(), keymapBefore);
}

// Characters the keymap has (on their own level, Shift included) are typed on its own keys;
// only the others borrow a spare keycode, and each keymap change is one every X client must read.
TEST_F(X11EventSinkTest, TextIsTypedOnTheKeymapsOwnKeysAndBorrowsOnlyForTheRest) {
    sink = openSink({.keymapRestoreDelay = 60s});  // what was lent stays lent while the test looks
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(window->display(), &minKeycode, &maxKeycode);
    const auto keymapBefore = window->keymap();
    const auto perKeycode = static_cast<std::ptrdiff_t>(keymapBefore.size()) / (maxKeycode - minKeycode + 1);
    const auto changedKeycodes = [&] {
        const auto keymap = window->keymap();
        std::set<unsigned> changed;
        for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(keymap.size()); ++i) {
            if (keymap[i] != keymapBefore[i]) changed.insert(static_cast<unsigned>(minKeycode + i / perKeycode));
        }
        return changed;
    };

    const std::u16string text = u"Hello, World! (1+2=3) ~\u00e9\u00e9\u20ac\n";
    sink->post(UnicodeText{text, true, 0});
    sink->post(UnicodeText{text, false, 0});
    const auto presses = keyPressesUpToMarker();
    EXPECT_EQ(window->typedText(presses), U"Hello, World! (1+2=3) ~\u00e9\u00e9\u20ac\n");
    const auto lent = changedKeycodes();
    EXPECT_EQ(lent.size(), 2u) << "one keycode each for \u00e9 and \u20ac";
    std::size_t onLentKeycodes = 0;
    for (const auto& press : presses) onLentKeycodes += lent.contains(press.xkey.keycode) ? 1 : 0;
    EXPECT_EQ(onLentKeycodes, 3u);
    EXPECT_FALSE(window->isKeyDown(XK_Shift_L));
}

TEST_F(X11EventSinkTest, TextWithMoreCharactersThanSpareKeycodesIsTypedInFull) {
    std::u16string text;
    for (char16_t c = u'\u0410'; c < u'\u0410' + 40; ++c) text.push_back(c);  // Cyrillic letters
    sink->post(UnicodeText{text, true, 0});
    const auto presses = keyPressesUpToMarker();
    EXPECT_EQ(presses.size(), text.size());
}

TEST_F(X11EventSinkTest, DestroyingTheBackendRestoresTheKeymapAtOnce) {
    const auto keymapBefore = window->keymap();
    sink->post(UnicodeText{u"\u00df", true, 0});
    sink->post(KeyStroke{kMacF13, true});
    sink->post(KeyStroke{kMacF13, false});
    EXPECT_EQ(keyPressesUpToMarker().size(), 2u);
    sink.reset();
    EXPECT_EQ(window->keymap(), keymapBefore);
}

TEST_F(X11EventSinkTest, KeyWithoutAKeycodeIsTypedOnALentKeycode) {
    ASSERT_EQ(XKeysymToKeycode(window->display(), XK_F13), 0) << "this keymap has F13 on a key";
    key(kMacF13, true);
    key(kMacF13, false);
    const auto presses = keyPressesUpToMarker();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(window->keysymOf(presses[0]), static_cast<KeySym>(XK_F13));
}

TEST_F(X11EventSinkTest, AHeldLentKeyKeepsItsKeycodeWhileTextBorrowsTheOthers) {
    key(kMacF13, true);
    std::u16string text;
    for (char16_t c = u'\u0410'; c < u'\u0410' + 40; ++c) text.push_back(c);
    sink->post(UnicodeText{text, true, 0});
    key(kMacF13, false);
    key(kMacEscape, true);
    key(kMacEscape, false);
    const auto events =
        window->collectUntil([this](const XEvent& e) { return e.type == KeyPress && window->keysymOf(e) == XK_Escape; },
                             [](const XEvent& e) { return e.type == KeyPress || e.type == KeyRelease; });
    ASSERT_FALSE(events.empty());
    const unsigned f13Keycode = events.front().xkey.keycode;
    EXPECT_EQ(window->keysymOf(events.front()), static_cast<KeySym>(XK_F13));
    std::size_t typed = 0;
    for (const auto& e : events) {
        if (e.type == KeyPress && e.xkey.keycode != f13Keycode) ++typed;
    }
    EXPECT_EQ(typed, text.size());
    // The key's release came on its own keycode, so nothing is left down.
    EXPECT_EQ(events.back().type, KeyRelease);
    EXPECT_EQ(events.back().xkey.keycode, f13Keycode);
}

// Whether the server's XTEST keyboard, which repeats what XTEST holds, repeats the key.
bool serverRepeats(Display* display, KeyCode keycode) {
    const auto xtest = x11::XtestKeyboard::open(display);
    EXPECT_NE(xtest, nullptr) << "this server has no XTEST keyboard";
    return xtest && xtest->read().repeats(keycode);
}

// The client repeats a held key itself; the server must not repeat it as well while it is held,
// and repeats it again once it is let go, or once the backend is gone.
TEST_F(X11EventSinkTest, AHeldKeyDoesNotRepeatInTheServer) {
    const KeyCode a = XKeysymToKeycode(window->display(), XK_a);
    ASSERT_TRUE(serverRepeats(window->display(), a)) << "this server does not repeat keys";
    key(kMacA, true);
    syncSink();
    EXPECT_FALSE(serverRepeats(window->display(), a));
    // Longer than the server's delay before it repeats a key (660 ms by default).
    auto events = window->collectUntil([](const XEvent&) { return false; },
                                       [](const XEvent& e) { return e.type == KeyPress; }, 1200ms);
    key(kMacA, false);
    const auto later = keyPressesUpToMarker();
    events.insert(events.end(), later.begin(), later.end());
    EXPECT_EQ(window->typedText(events), U"a");
    EXPECT_TRUE(serverRepeats(window->display(), a));

    key(kMacA, true);
    syncSink();
    EXPECT_FALSE(serverRepeats(window->display(), a));
    sink.reset();
    EXPECT_TRUE(serverRepeats(window->display(), a));
}

// The setting is kept between presses, but a user's change of the keyboard's repeat is read again:
// a key the user stopped repeating is neither silenced nor made to repeat when it is let go.
TEST_F(X11EventSinkTest, AUsersRepeatChangeIsRespectedAtTheNextPress) {
    const KeyCode a = XKeysymToKeycode(window->display(), XK_a);
    key(kMacA, true);
    key(kMacA, false);
    syncSink();
    ASSERT_TRUE(serverRepeats(window->display(), a));
    XKeyboardControl control{};
    control.key = a;
    control.auto_repeat_mode = AutoRepeatModeOff;
    XChangeKeyboardControl(window->display(), KBKey | KBAutoRepeatMode, &control);
    XSync(window->display(), False);
    const bool followsTheCoreKeyboard = !serverRepeats(window->display(), a);
    key(kMacA, true);
    key(kMacA, false);
    syncSink();
    EXPECT_EQ(serverRepeats(window->display(), a), !followsTheCoreKeyboard);
    control.auto_repeat_mode = AutoRepeatModeOn;
    XChangeKeyboardControl(window->display(), KBKey | KBAutoRepeatMode, &control);
    XSync(window->display(), False);
}

TEST_F(X11EventSinkTest, ClickStateBecomesRealClicks) {
    struct Case {
        std::vector<std::int64_t> states;  // one down/up pair per state
        std::size_t presses;
    };
    // A series 1, 2, 3 is three clicks, and a series held at 3 one more each; a lone state 2 needs
    // the click before it; state 2 right after a finished double click starts a new pair.
    const Case cases[] = {{{1, 2, 3}, 3}, {{1, 2, 3, 3, 3}, 5}, {{2}, 2}, {{2, 2}, 4}, {{3}, 3}};
    for (const auto& c : cases) {
        sink = openSink();
        for (const auto state : c.states) {
            sink->post(MouseEvent{.type = MouseEventType::leftDown, .location = {50, 60}, .clickState = state});
            sink->post(MouseEvent{.type = MouseEventType::leftUp, .location = {50, 60}, .clickState = state});
        }
        EXPECT_EQ(buttonPressesUpToMarker(), std::vector<unsigned>(c.presses, 1)) << "first state " << c.states.front();
    }
}

TEST_F(X11EventSinkTest, PixelScrollIsGatheredIntoWheelClicks) {
    sink = openSink({.pixelsPerWheelClick = 40});
    // 30 + 30 pixels up make one click and keep 20; 100 pixels right make two clicks; a line is a click.
    sink->post(ScrollWheel{.verticalSteps = 30});
    sink->post(ScrollWheel{.verticalSteps = 30});
    sink->post(ScrollWheel{.horizontalSteps = -100});
    sink->post(ScrollWheel{.unit = ScrollUnit::line, .verticalSteps = -1});
    EXPECT_EQ(buttonPressesUpToMarker(), (std::vector<unsigned>{4, 7, 7, 5}));
    // A new gesture drops what was gathered: 20 + 30 would make a click, 30 alone does not.
    sink->post(ScrollWheel{.verticalSteps = 30, .phase = ScrollPhase::began});
    EXPECT_EQ(buttonPressesUpToMarker(), std::vector<unsigned>{});
}

TEST_F(X11EventSinkTest, HugeScrollIsCutToABoundedNumberOfClicks) {
    sink->post(ScrollWheel{.unit = ScrollUnit::line, .verticalSteps = std::numeric_limits<std::int32_t>::max()});
    EXPECT_EQ(buttonPressesUpToMarker().size(), static_cast<std::size_t>(X11EventSink::kMaxWheelClicksPerEvent));
}

TEST(X11EventSinkOpen, NamesWhyADisplayCannotBeUsed) {
    auto opened = X11EventSink::open(":9999");
    ASSERT_TRUE(std::holds_alternative<std::string>(opened));
    EXPECT_EQ(std::get<std::string>(opened), "no X display answers");
}

}  // namespace
}  // namespace ravu::platform
