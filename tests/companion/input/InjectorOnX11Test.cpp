// The injector on the real X11 backend, against a private Xvfb: what a client window receives.

// clang-format off
// gtest and Qt before the X11 headers, whose macros (None, Bool, Status) break theirs.
#include <gtest/gtest.h>
#include "companion/input/InputInjector.h"
#include "platform/X11Connection.h"
#include "platform/events/X11EventSink.h"
#include "testing/EventLoopWait.h"
#include "testing/InjectorStandIns.h"
#include "testing/PrivateXServer.h"
#include "testing/X11TestWindow.h"
#include <X11/keysym.h>
// clang-format on

namespace ravu {
namespace {

// Forwards to the X11 backend and counts the key strokes, so that a test can wait for a chord's
// last step.
class CountingSink final : public platform::EventSink {
public:
    explicit CountingSink(platform::EventSink& target) : m_target(target) {}
    void post(const platform::HostEvent& event) override {
        if (std::holds_alternative<platform::KeyStroke>(event)) ++m_keyStrokes;
        m_target.post(event);
    }
    std::optional<Point> pointerLocation() override { return m_target.pointerLocation(); }
    int keyStrokes() const { return m_keyStrokes; }

private:
    platform::EventSink& m_target;
    int m_keyStrokes = 0;
};

class InjectorOnX11Test : public ::testing::Test, protected testing::InjectorStandIns {
protected:
    static void SetUpTestSuite() { s_server = new testing::PrivateXServer; }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(s_server->started());
        window = std::make_unique<testing::TestWindow>(s_server->name());
        ASSERT_TRUE(window->ready());
        auto opened = platform::X11EventSink::open(s_server->name().c_str());
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<platform::X11EventSink>>(opened));
        sink = std::move(std::get<std::unique_ptr<platform::X11EventSink>>(opened));
        counter = std::make_unique<CountingSink>(*sink);
        injector = std::make_unique<InputInjector>(ControlSettings{}, backendsWith(*counter, clock));
    }

    // Key presses up to an Escape tapped as a marker, once the injector has posted it (after any
    // text still being typed, on the main loop).
    std::vector<XEvent> keyPressesUpToMarker() {
        const int before = counter->keyStrokes();
        injector->tapKey("escape", {});
        runUntil([&] { return counter->keyStrokes() == before + 2; });
        auto presses = window->collectUntil(
            [this](const XEvent& e) { return e.type == KeyPress && window->keysymOf(e) == XK_Escape; },
            [](const XEvent& e) { return e.type == KeyPress; });
        sink->sync();  // the server has done all the backend sent
        return presses;
    }

    // Runs the main loop until `done` holds or 3 s pass.
    template <class Condition>
    static void runUntil(Condition done) {
        testing::waitUntil(done, std::chrono::seconds(3));
    }

    static testing::PrivateXServer* s_server;
    std::unique_ptr<testing::TestWindow> window;
    std::unique_ptr<platform::X11EventSink> sink;
    std::unique_ptr<CountingSink> counter;
    SystemInputClock clock;
    std::unique_ptr<InputInjector> injector;
};

testing::PrivateXServer* InjectorOnX11Test::s_server = nullptr;

TEST_F(InjectorOnX11Test, PointerDatagramMovesTheXPointer) {
    injector->performAbsolutePointer({0.5, 0.5, 0, AbsolutePointerAction::Action::move});
    injector->handleDatagram(RavuDatagram::pointerMove(8, -4));  // × the default speed 1.25
    sink->sync();                                                // the server has moved the pointer
    const auto pointer = platform::queryRootPointer(window->display());
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->x, 970);
    EXPECT_EQ(pointer->y, 535);
}

TEST_F(InjectorOnX11Test, TappedKeyAndSessionKeyArriveWithTheirModifiers) {
    injector->tapKey("A", {KeyModifier::shift});
    injector->handleKeyEvent(KeyEvent{"option", true, {}, false}, "S");
    injector->handleKeyEvent(KeyEvent{"b", true, {KeyModifier::option}, false}, "S");
    injector->releaseOwner("S");
    const auto presses = keyPressesUpToMarker();
    std::vector<std::pair<KeySym, unsigned>> seen;
    for (const auto& press : presses) {
        const KeySym keysym = window->keysymOf(press);
        if (keysym == XK_a || keysym == XK_b) seen.emplace_back(keysym, press.xkey.state & (ShiftMask | Mod1Mask));
    }
    EXPECT_EQ(seen, (std::vector<std::pair<KeySym, unsigned>>{{XK_a, ShiftMask}, {XK_b, Mod1Mask}}));
    EXPECT_FALSE(window->isKeyDown(XK_Alt_L));
}

// A modifier key tapped with other modifiers holds them for the tap only; a modifier a session
// holds stays down.
TEST_F(InjectorOnX11Test, AModifierTappedWithModifiersLeavesOnlyWhatIsHeldDown) {
    injector->handleKeyEvent(KeyEvent{"option", true, {}, false}, "S");
    injector->tapKey("shift", {KeyModifier::command});
    sink->sync();  // the server has done all the backend sent
    EXPECT_FALSE(window->isKeyDown(XK_Control_L));
    EXPECT_FALSE(window->isKeyDown(XK_Shift_L));
    EXPECT_TRUE(window->isKeyDown(XK_Alt_L));
    const auto presses = keyPressesUpToMarker();
    std::vector<KeySym> pressed;
    for (const auto& press : presses) pressed.push_back(window->keysymOf(press));
    // The tap's flags are exact, as every event's: Alt is let go for it and pressed again.
    EXPECT_EQ(pressed, (std::vector<KeySym>{XK_Alt_L, XK_Control_L, XK_Shift_L, XK_Alt_L}));
    injector->releaseOwner("S");
    sink->sync();
    EXPECT_FALSE(window->isKeyDown(XK_Alt_L));
}

TEST_F(InjectorOnX11Test, CommandChordArrivesAsControlChord) {
    injector->performCustomChord(CustomChord{"c", {KeyModifier::command}});
    runUntil([this] { return counter->keyStrokes() == 4; });  // Command and "c", down and up
    const auto presses = keyPressesUpToMarker();
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(window->keysymOf(presses[1]), static_cast<KeySym>(XK_c));
    EXPECT_EQ(presses[1].xkey.state & (ControlMask | ShiftMask | Mod1Mask), static_cast<unsigned>(ControlMask));
    EXPECT_FALSE(window->isKeyDown(XK_Control_L));
}

TEST_F(InjectorOnX11Test, DesktopSwitchArrivesAsControlAltArrow) {
    injector->performTrackpadGesture(RavuTrackpadGestureAction::switchSpaceRight);
    runUntil([this] { return counter->keyStrokes() == 6; });  // two modifiers and the arrow, down and up
    const auto presses = keyPressesUpToMarker();
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(window->keysymOf(presses[2]), static_cast<KeySym>(XK_Right));
    EXPECT_EQ(presses[2].xkey.state & (ControlMask | ShiftMask | Mod1Mask),
              static_cast<unsigned>(ControlMask | Mod1Mask));
    EXPECT_FALSE(window->isKeyDown(XK_Control_L));
    EXPECT_FALSE(window->isKeyDown(XK_Alt_L));
}

TEST_F(InjectorOnX11Test, TypedUnicodeTextArrivesAndTheKeymapComesBack) {
    const auto keymapBefore = window->keymap();
    injector->typeText(
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x9C\x93 \xF0\x9F\x99\x82",
        false);
    EXPECT_EQ(window->typedText(keyPressesUpToMarker()), U"Gr\u00fc\u00dfe \u2713 \U0001F642");
    runUntil([&] { return window->keymap() == keymapBefore; });
    EXPECT_EQ(window->keymap(), keymapBefore);
}

}  // namespace
}  // namespace ravu
