#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "InjectorTestFixture.h"

namespace ravu::testing {
namespace {

using namespace std::chrono_literals;
using platform::HostEvent;
using platform::KeyStroke;
using platform::ScreenshotArea;
using platform::ScreenshotToolExited;
using platform::ScreenshotToolFailedToStart;
using platform::UnicodeText;
using platform::WorkspaceRequest;

// Arrow key events carry both of these flags on top of any modifier; the function keys used here,
// 96 and 105, carry the first alone.
constexpr std::uint64_t kArrow = platform::EventFlags::kSecondaryFunction | platform::EventFlags::kNumericPad;
constexpr std::uint64_t kFunctionKey = platform::EventFlags::kSecondaryFunction;

// One posted event and when, in milliseconds after the action started.
struct Timed {
    double ms;
    HostEvent event;
    friend bool operator==(const Timed&, const Timed&) = default;
};
void PrintTo(const Timed& timed, std::ostream* os) {
    *os << timed.ms << "ms ";
    std::visit([os](const auto& event) { platform::PrintTo(event, os); }, timed.event);
}

// Forwards to the recording sink and notes the clock's time of every event.
class TimedEventSink final : public platform::EventSink {
public:
    TimedEventSink(platform::RecordingEventSink& recorder, const InputClock& clock)
        : m_recorder(recorder), m_clock(clock) {}
    // Event i of the recorder and time i here belong together, so each post must add to both.
    // Clearing the recorder does not clear the times, so a test that empties it must not call
    // timeline() afterwards.
    void post(const HostEvent& event) override {
        m_recorder.post(event);
        m_times.push_back(m_clock.monotonicNow());
    }
    std::optional<Point> pointerLocation() override { return m_recorder.pointerLocation(); }
    const std::vector<std::chrono::nanoseconds>& times() const { return m_times; }

private:
    platform::RecordingEventSink& m_recorder;
    const InputClock& m_clock;
    std::vector<std::chrono::nanoseconds> m_times;
};

// A chord takes 45 ms in steps of 15: modifier down, key down, key up, modifier up. keyFlags go on
// the key's own events alone, and the last event has flags 0 because it describes the state after
// the release.
std::vector<Timed> chord(std::uint16_t modifierCode, std::uint64_t modifierFlag, std::uint16_t keyCode,
                         std::uint64_t keyFlags = 0) {
    return {{0, modifierDown(modifierCode, modifierFlag)},
            {15, down(keyCode, modifierFlag | keyFlags)},
            {30, up(keyCode, modifierFlag | keyFlags)},
            {45, modifierUp(modifierCode, 0)}};
}
std::vector<Timed> commandChord(std::uint16_t keyCode) { return chord(55, kCommand, keyCode); }
std::vector<Timed> controlChord(std::uint16_t keyCode, std::uint64_t keyFlags = 0) {
    return chord(59, kControl, keyCode, keyFlags);
}
// Option is Alt on the desktop.
std::vector<Timed> optionChord(std::uint16_t keyCode, std::uint64_t keyFlags = 0) {
    return chord(58, kOption, keyCode, keyFlags);
}
std::vector<Timed> controlOptionChord(std::uint16_t keyCode, std::uint64_t keyFlags = 0) {
    const std::uint64_t both = kControl | kOption;
    // Each modifier event shows the modifiers held once it has happened: control, then both on the
    // way down; control alone, then none on the way up. They are released in the reverse order of
    // pressing.
    return {{0, modifierDown(59, kControl)},    {0, modifierDown(58, both)},    {15, down(keyCode, both | keyFlags)},
            {30, up(keyCode, both | keyFlags)}, {45, modifierUp(58, kControl)}, {45, modifierUp(59, 0)}};
}
std::vector<Timed> tap(std::uint16_t keyCode, std::uint64_t flags = 0) {
    return {{0, down(keyCode, flags)}, {0, up(keyCode, flags)}};
}

class SystemActionTest : public ::testing::Test, protected InjectorStandIns {
protected:
    SystemActionTest() { rebuild(); }

    void rebuild(ControlSettings settings = {}) {
        injector = std::make_unique<InputInjector>(std::move(settings), backendsWith(timedEvents, clock));
    }

    // Runs `action`, then lets 200 ms pass; `returned` counts the events posted before it returned.
    template <class Action>
    std::vector<Timed> timeline(Action action, std::size_t* returned = nullptr) {
        const std::size_t before = events.events().size();
        const auto start = clock.monotonicNow();
        action();
        // Counted before the clock moves, this tells events posted inside the call from those left
        // to a timer: a chord's first event has offset 0 and still does not count as returned.
        if (returned) *returned = events.events().size() - before;
        // The advance by zero comes first, so that timers due at once run with the clock still at
        // the start; 400 steps of 500 us then make up the 200 ms.
        for (int step = 0; step <= 400; ++step) clock.advance(step == 0 ? 0us : 500us);
        std::vector<Timed> result;
        for (std::size_t i = before; i < events.events().size(); ++i) {
            result.push_back({std::chrono::duration<double, std::milli>(timedEvents.times()[i] - start).count(),
                              events.events()[i]});
        }
        return result;
    }
    std::vector<KeyStroke> keys() const { return events.eventsOf<KeyStroke>(); }

    // The order of these members matters: timedEvents refers to events and clock, and destruction
    // runs in reverse, so the injector goes first, while the sink it was given still exists.
    platform::RecordingEventSink events;
    ManualInputClock clock;
    TimedEventSink timedEvents{events, clock};
    std::unique_ptr<InputInjector> injector;
};

// A tap is posted within the call, whereas chords and the approve sequence start from a timer even
// for their events at 0 ms. Approve types the letter y as text and taps key 36 25 ms later. The
// dictation down posts a single event, since by default the key stays held until the up action.
TEST_F(SystemActionTest, EveryRailActionPostsItsEventsAtItsTimes) {
    const struct Case {
        RailAction action;
        std::vector<Timed> expected;
        std::size_t beforeReturn;  // events posted before performRailAction returned
        std::optional<ScreenshotArea> screenshot;
    } cases[] = {
        {RailAction::escape, tap(53), 2, {}},
        {RailAction::returnKey, tap(36), 2, {}},
        {RailAction::space, tap(49), 2, {}},
        {RailAction::tab, tap(48), 2, {}},
        {RailAction::copy, commandChord(8), 0, {}},
        {RailAction::paste, commandChord(9), 0, {}},
        {RailAction::undo, commandChord(6), 0, {}},
        {RailAction::switchApp, optionChord(48), 0, {}},  // Alt+Tab on the desktop
        {RailAction::missionControl, controlChord(126, kArrow), 0, {}},
        {RailAction::screenshot, {}, 0, ScreenshotArea::fullScreen},
        {RailAction::screenshotFull, {}, 0, ScreenshotArea::fullScreen},
        {RailAction::screenshotSelection, {}, 0, ScreenshotArea::selection},
        {RailAction::approve,
         {{0, UnicodeText{u"y", true}}, {0, UnicodeText{u"y", false}}, {25, down(36)}, {25, up(36)}},
         0,
         {}},
        {RailAction::dictateShortcutDown, {{0, down(105, kFunctionKey)}}, 1, {}},
        {RailAction::dictateShortcutUp, {}, 0, {}},  // nothing is held
    };
    for (const Case& c : cases) {
        rebuild();
        const std::size_t requestsBefore = screenshots.requests().size();
        std::size_t returned = 0;
        const auto posted = timeline([&] { injector->performRailAction(c.action, "session-1"); }, &returned);
        const auto name = rawValue(c.action);
        EXPECT_EQ(posted, c.expected) << name;
        EXPECT_EQ(returned, c.beforeReturn) << name;
        if (c.screenshot) {
            ASSERT_EQ(screenshots.requests().size(), requestsBefore + 1) << name;
            EXPECT_EQ(screenshots.requests().back(), *c.screenshot) << name;
            screenshots.finishOldest(ScreenshotToolExited{1});
        } else {
            EXPECT_EQ(screenshots.requests().size(), requestsBefore) << name;
        }
        EXPECT_TRUE(workspace.requests().empty()) << name;
    }
}

// Even off, which posts nothing of its own, ends the momentum and wakes the display. The
// momentum's end goes out within the call, ahead of the gesture's chord, so it is the first entry
// of each timeline and is cut off before the comparison with the expected events.
TEST_F(SystemActionTest, EveryGestureStopsMomentumWakesTheDisplayAndActs) {
    const struct Case {
        RavuTrackpadGestureAction action;
        std::vector<Timed> expected;
        std::vector<WorkspaceRequest> requests;
    } cases[] = {
        {RavuTrackpadGestureAction::off, {}, {}},
        {RavuTrackpadGestureAction::missionControl, controlChord(126, kArrow), {}},
        {RavuTrackpadGestureAction::appExpose, controlChord(125, kArrow), {}},
        {RavuTrackpadGestureAction::showDesktop, {}, {WorkspaceRequest::toggleShowDesktop}},
        // The desktop's chords for these: Control+Alt+Left/Right, Alt+Left/Right.
        {RavuTrackpadGestureAction::switchSpaceLeft, controlOptionChord(123, kArrow), {}},
        {RavuTrackpadGestureAction::switchSpaceRight, controlOptionChord(124, kArrow), {}},
        {RavuTrackpadGestureAction::navigateBack, optionChord(123, kArrow), {}},
        {RavuTrackpadGestureAction::navigateForward, optionChord(124, kArrow), {}},
        {RavuTrackpadGestureAction::launchpad, {}, {WorkspaceRequest::openApplicationLauncher}},
    };
    for (const Case& c : cases) {
        workspace = {};
        rebuild();
        // Scroll momentum under way: a phased scroll released with speed.
        injector->scroll(0, 40, RavuDatagram::ScrollPhase::began);
        clock.advance(10ms);
        injector->scroll(0, 40, RavuDatagram::ScrollPhase::changed);
        clock.advance(10ms);
        injector->scroll(0, 900, RavuDatagram::ScrollPhase::ended);
        clock.advance(20ms);
        // Two ticks of about 8.3 ms fit into the 20 ms, so the run is past its begin. Without
        // momentum under way the checks below would prove nothing about stopping it.
        ASSERT_EQ(events.eventsOf<platform::ScrollWheel>().back().momentumPhase, platform::MomentumPhase::continuing);
        const int wakesBefore = userActivity.declarations();

        std::size_t returned = 0;
        auto posted = timeline([&] { injector->performTrackpadGesture(c.action); }, &returned);

        const auto name = rawValue(c.action);
        ASSERT_FALSE(posted.empty()) << name;
        const auto* end = std::get_if<platform::ScrollWheel>(&posted.front().event);
        ASSERT_NE(end, nullptr) << name;
        EXPECT_EQ(end->momentumPhase, platform::MomentumPhase::end) << name;
        EXPECT_EQ(returned, 1u) << "only the momentum's end before returning: " << name;
        EXPECT_EQ(userActivity.declarations(), wakesBefore + 1) << name;
        posted.erase(posted.begin());
        EXPECT_EQ(posted, c.expected) << name;
        EXPECT_EQ(workspace.requests(), c.requests) << name;
        EXPECT_EQ(clock.pendingTimers(), 0u) << "the momentum stopped: " << name;
    }
}

// Each desktop shortcut that is switched off sends the overview request instead of its chord.
TEST_F(SystemActionTest, OverviewShortcutsDecideBetweenChordAndWorkspace) {
    // An unset preference counts as on: the chord is sent unless the desktop says plainly that the
    // shortcut is off. Each action looks at its own shortcut, so with all windows off and
    // application windows unset, mission control becomes a request while app expose stays a chord.
    const struct Case {
        const char* name;
        std::optional<bool> allWindows;  // none: the desktop does not say
        std::optional<bool> applicationWindows;
        bool missionControlChord;
        bool appExposeChord;
    } cases[] = {
        {"the desktop says nothing", std::nullopt, std::nullopt, true, true},
        {"both off", false, false, false, false},
        {"all windows off", false, std::nullopt, false, true},
        {"application windows off", true, false, true, false},
        {"both on", true, true, true, true},
    };
    for (const Case& c : cases) {
        systemPreferences = {};
        workspace = {};
        systemPreferences.setOverviewShortcutEnabled(platform::OverviewShortcut::allWindows, c.allWindows);
        systemPreferences.setOverviewShortcutEnabled(platform::OverviewShortcut::applicationWindows,
                                                     c.applicationWindows);
        rebuild();
        const auto missionControl =
            timeline([&] { injector->performTrackpadGesture(RavuTrackpadGestureAction::missionControl); });
        const auto appExpose =
            timeline([&] { injector->performTrackpadGesture(RavuTrackpadGestureAction::appExpose); });

        EXPECT_EQ(missionControl, c.missionControlChord ? controlChord(126, kArrow) : std::vector<Timed>{}) << c.name;
        EXPECT_EQ(appExpose, c.appExposeChord ? controlChord(125, kArrow) : std::vector<Timed>{}) << c.name;
        std::vector<WorkspaceRequest> requests;
        if (!c.missionControlChord) requests.push_back(WorkspaceRequest::showAllWindows);
        if (!c.appExposeChord) requests.push_back(WorkspaceRequest::showApplicationWindows);
        EXPECT_EQ(workspace.requests(), requests) << c.name;
    }
}

TEST_F(SystemActionTest, DictationHotKeyInToggleModeTapsOnDownOnly) {
    ControlSettings settings;
    settings.dictationShortcutBehavior = DictationShortcutBehavior::toggle;
    settings.dictationShortcutKey = "F5";
    settings.dictationShortcutModifiers = {KeyModifier::option, KeyModifier::shift};
    rebuild(settings);

    std::size_t returned = 0;
    EXPECT_EQ(timeline([&] { injector->performRailAction(RailAction::dictateShortcutDown, "s"); }, &returned),
              tap(96, kFunctionKey | kOption | kShift));
    EXPECT_EQ(returned, 2u);
    EXPECT_EQ(timeline([&] { injector->performRailAction(RailAction::dictateShortcutUp, "s"); }), std::vector<Timed>{});
    EXPECT_TRUE(events.keysDown().empty());
}

// In hold mode the key stays down between the down and the up action. It is held under "dictate-"
// plus the session id, so that letting go of the session's other input does not cut a dictation
// short.
TEST_F(SystemActionTest, DictationHotKeyInHoldModeHasItsOwnOwner) {
    ControlSettings settings;
    settings.dictationShortcutModifiers = {KeyModifier::control};
    rebuild(settings);

    injector->performRailAction(RailAction::dictateShortcutDown, "session-1");
    EXPECT_EQ(keys(), std::vector<KeyStroke>{down(105, kFunctionKey | kControl)});

    injector->releaseOwner("session-1");
    EXPECT_EQ(keys().size(), 1u) << "the session's own release leaves dictation held";
    injector->releaseOwner("dictate-session-1");
    // A release by owner posts the up event without the control flag, while the up action that
    // ends the next press keeps it.
    EXPECT_EQ(keys().back(), up(105, kFunctionKey)) << "its owner";

    injector->performRailAction(RailAction::dictateShortcutDown, "session-1");
    injector->performRailAction(RailAction::dictateShortcutUp, "session-1");
    EXPECT_EQ(keys().back(), up(105, kFunctionKey | kControl));
    EXPECT_TRUE(events.keysDown().empty());

    // The settings are read at the moment of each call.
    injector->performRailAction(RailAction::dictateShortcutDown, "session-1");
    settings.dictationShortcutBehavior = DictationShortcutBehavior::toggle;
    injector->setSettings(settings);
    injector->performRailAction(RailAction::dictateShortcutUp, "session-1");
    EXPECT_EQ(events.keysDown(), std::set<std::uint16_t>{105}) << "in toggle mode up does nothing";
    injector->releaseAll();
    EXPECT_TRUE(events.keysDown().empty());
}

// A key name that has no key code is dropped in both modes, and it must leave no held entry behind
// that releaseAll() would then let go of with a stray up event.
TEST_F(SystemActionTest, UnknownDictationHotKeyDoesNothing) {
    for (const auto behavior : {DictationShortcutBehavior::hold, DictationShortcutBehavior::toggle}) {
        ControlSettings settings;
        settings.dictationShortcutKey = "hyperspace";
        settings.dictationShortcutBehavior = behavior;
        rebuild(settings);
        injector->performRailAction(RailAction::dictateShortcutDown, "s");
        injector->performRailAction(RailAction::dictateShortcutUp, "s");
        injector->releaseAll();  // nothing was held to let go of
        EXPECT_TRUE(events.events().empty());
    }
}

TEST_F(SystemActionTest, ReleaseAllStopsAStartedChord) {
    injector->performRailAction(RailAction::copy, "s");
    // Runs the chord's first timer, so command is down and key 8 is still due at 15 ms.
    // releaseAll() has to lift the modifier and also cancel the rest; otherwise the key would
    // appear during the 100 ms that follow.
    clock.advance(0ms);
    injector->releaseAll();
    clock.advance(100ms);
    EXPECT_EQ(keys(), (std::vector<KeyStroke>{modifierDown(55, kCommand), modifierUp(55, 0)}));
}

// The screenshot flow: the tool's outcome, then 90 ms later the clipboard's count decides.
class ScreenshotTest : public SystemActionTest {
protected:
    ScreenshotTest() {
        injector->onScreenshotCopiedToClipboard = [this](std::int64_t count) { hookCounts.push_back(count); };
    }
    void enableAutoPaste() {
        ControlSettings settings;
        settings.screenshotAutoPaste = true;
        // Rebuilding replaces the injector and with it the hook set by the constructor, so the
        // hook has to be set again on the new one.
        rebuild(settings);
        injector->onScreenshotCopiedToClipboard = [this](std::int64_t count) { hookCounts.push_back(count); };
    }
    std::vector<std::int64_t> hookCounts;
};

TEST_F(ScreenshotTest, SuccessCallsTheHookWithTheNewCountAfterTheSettlePause) {
    injector->performRailAction(RailAction::screenshotSelection, "s");
    // The bytes stand for the picture the tool copies: passing some raises the clipboard's count,
    // here to 1, and passing none leaves it alone.
    screenshots.finishOldest(ScreenshotToolExited{0}, {0x89, 'P', 'N', 'G'});
    clock.advance(89ms);
    EXPECT_TRUE(hookCounts.empty());
    clock.advance(1ms);
    EXPECT_EQ(hookCounts, std::vector<std::int64_t>{1});
    clock.advance(200ms);
    EXPECT_TRUE(events.events().empty()) << "no paste without auto-paste";
}

TEST_F(ScreenshotTest, AutoPastePressesControlAndVAfterTheHook) {
    enableAutoPaste();
    const auto posted = timeline([&] {
        injector->performRailAction(RailAction::screenshot, "s");
        screenshots.finishOldest(ScreenshotToolExited{0}, {1, 2, 3});
    });
    EXPECT_EQ(hookCounts, std::vector<std::int64_t>{1});
    std::vector<Timed> expected = controlChord(9);
    // Request and outcome both happen at the start of the timeline, so the chord is simply shifted
    // by the pause: control down at 90 ms, key 9 at 105 and 120, control up at 135.
    for (auto& step : expected) step.ms += 90;
    EXPECT_EQ(posted, expected);
}

// Auto-paste is read when the screenshot starts, not when it ends.
TEST_F(ScreenshotTest, AutoPasteIsReadAtTheStart) {
    enableAutoPaste();
    injector->performRailAction(RailAction::screenshot, "s");
    ControlSettings off;
    injector->setSettings(off);
    screenshots.finishOldest(ScreenshotToolExited{0}, {1});
    clock.advance(200ms);
    EXPECT_EQ(keys().size(), 4u);
}

TEST_F(ScreenshotTest, NothingFollowsAFailureOrAnUnchangedClipboard) {
    // The first case has a picture but a failed exit, the last a good exit but no picture: a zero
    // status and a changed count are both needed before anything happens.
    const struct Case {
        const char* name;
        platform::ScreenshotOutcome outcome;
        std::vector<std::uint8_t> picture;
    } cases[] = {
        {"exit status 1", ScreenshotToolExited{1}, {1, 2}},
        {"crashed", ScreenshotToolExited{-1}, {}},
        {"could not start", ScreenshotToolFailedToStart{"No such file or directory"}, {}},
        {"cancelled selection", ScreenshotToolExited{0}, {}},
    };
    for (const Case& c : cases) {
        enableAutoPaste();
        hookCounts.clear();
        events.clear();
        injector->performRailAction(RailAction::screenshotSelection, "s");
        screenshots.finishOldest(c.outcome, c.picture);
        clock.advance(500ms);
        EXPECT_TRUE(hookCounts.empty()) << c.name;
        EXPECT_TRUE(events.events().empty()) << c.name;
        EXPECT_EQ(clock.pendingTimers(), 0u) << c.name;
    }
}

TEST_F(ScreenshotTest, ACountChangedByAnotherCopyStillCounts) {
    injector->performRailAction(RailAction::screenshot, "s");
    // The tool itself copied nothing. The count is looked at again when the pause is over, so a
    // change made from elsewhere within those 90 ms is taken for the screenshot's own.
    screenshots.finishOldest(ScreenshotToolExited{0});
    clipboard.setPngImage({7});  // someone copied during the settle pause
    clock.advance(90ms);
    EXPECT_EQ(hookCounts, std::vector<std::int64_t>{1});
}

TEST_F(ScreenshotTest, AGoneInjectorIgnoresTheOutcome) {
    enableAutoPaste();
    injector->performRailAction(RailAction::screenshot, "s");
    // The outcome arrives when the injector that asked for it no longer exists. The callback has
    // to notice that, and neither run the hook nor start the pause that would lead to a paste.
    injector.reset();
    screenshots.finishOldest(ScreenshotToolExited{0}, {1});
    clock.advance(500ms);
    EXPECT_TRUE(hookCounts.empty());
    EXPECT_TRUE(events.events().empty());
}

TEST_F(ScreenshotTest, WithoutAHookAutoPasteStillPastes) {
    enableAutoPaste();
    // A null hook has to be skipped, not called, and skipping it must not cut off the paste that
    // comes after it.
    injector->onScreenshotCopiedToClipboard = nullptr;
    injector->performRailAction(RailAction::screenshot, "s");
    screenshots.finishOldest(ScreenshotToolExited{0}, {1});
    clock.advance(200ms);
    EXPECT_EQ(keys().size(), 4u);
}

}  // namespace
}  // namespace ravu::testing
