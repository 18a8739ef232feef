#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "companion/ui/ApplicationDelegate.h"
#include "companion/ui/BoundedShutdown.h"
#include "companion/ui/DiagnosticsCopier.h"
#include "companion/ui/FirstRunSetup.h"
#include "companion/ui/TrayPopover.h"
#include "companion/ui/TraySymbol.h"
#include "core/support/PreferencesStore.h"
#include "testing/ManualShellClock.h"
#include "testing/TemporaryFolder.h"

namespace ravu {
namespace {

using namespace std::chrono_literals;
using testing::ManualShellClock;

TEST(TraySymbol, ARequestWinsOverClientsWhichWinOverStandby) {
    EXPECT_EQ(ui::traySymbolName(true, true), "person.crop.circle.badge.exclamationmark");
    EXPECT_EQ(ui::traySymbolName(true, false), "person.crop.circle.badge.exclamationmark");
    EXPECT_EQ(ui::traySymbolName(false, true), "wave.3.right.circle.fill");
    EXPECT_EQ(ui::traySymbolName(false, false), "dot.radiowaves.left.and.right");
}

// Launch after launch: does the window open by itself 0.35 s after the tray item appears, and
// what does the key hold once the window has appeared?
TEST(FirstRunSetup, OpensUntilSetupWasSeenWithAccessGranted) {
    struct Case {
        const char* name;
        bool granted;
        std::optional<bool> storedKey;
        bool opens;
        std::optional<bool> keyAfterAppearing;
    };
    const Case cases[] = {
        {"granted, key true: no window", true, true, false, true},
        {"granted, key absent: opens, then done", true, std::nullopt, true, true},
        {"not granted, key true: opens again, key unchanged", false, true, true, true},
        {"not granted, key absent: opens, key stays unset", false, std::nullopt, true, std::nullopt},
        {"granted, key false: opens, then done", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        PreferencesStore preferences(folder / "defaults.json");
        if (c.storedKey) preferences.setBool(ui::FirstRunSetup::kCompletedKey, *c.storedKey);
        ui::FirstRunSetup setup(preferences);
        ManualShellClock clock;
        QObject context;
        int opened = 0;
        setup.openAtLaunchIfNeeded(c.granted, clock, &context, [&] {
            ++opened;
            setup.windowAppeared(c.granted);
        });
        clock.advance(349ms);
        EXPECT_EQ(opened, 0);
        clock.advance(1ms);
        EXPECT_EQ(opened, c.opens ? 1 : 0);
        EXPECT_EQ(preferences.boolValue(ui::FirstRunSetup::kCompletedKey), c.keyAfterAppearing);
    }
}

TEST(FirstRunSetup, AccessGrantedWhileTheWindowStaysOpenCountsOnlyAtTheNextAppearance) {
    testing::TemporaryFolder folder;
    PreferencesStore preferences(folder / "defaults.json");
    ui::FirstRunSetup setup(preferences);
    setup.windowAppeared(false);
    EXPECT_FALSE(preferences.contains(ui::FirstRunSetup::kCompletedKey));
    // The grant arrives; nothing happens until the window appears again.
    EXPECT_TRUE(setup.shouldOpenAtLaunch(true));
    setup.windowAppeared(true);
    EXPECT_FALSE(setup.shouldOpenAtLaunch(true));
    EXPECT_TRUE(setup.shouldOpenAtLaunch(false));  // access lost since: opens again
}

TEST(ApplicationDelegate, HooksRunOnlyOnceSetAndPairRequestsOpenAtMostEveryThreeSeconds) {
    ManualShellClock clock;
    int flushes = 0;
    ui::ApplicationDelegate delegate(clock, [&] { ++flushes; });
    delegate.handleReopen();
    delegate.openForPairRequest();
    delegate.applicationWillTerminate();  // before the tray item: only the flush
    EXPECT_EQ(flushes, 1);

    std::vector<std::string> calls;
    delegate.setOpenSetupWindow([&] { calls.push_back("open"); });
    delegate.setOnWillTerminate([&] { calls.push_back("terminate"); });
    delegate.openForPairRequest();
    delegate.openForPairRequest();  // the queued notification of the same request
    clock.advance(2999ms);
    delegate.openForPairRequest();
    clock.advance(1ms);
    delegate.openForPairRequest();
    delegate.handleReopen();  // reopening is never limited
    delegate.handleReopen();
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "open", "open", "open"}));

    calls.clear();
    delegate.setOnWillTerminate([&] {
        calls.push_back("terminate");
        EXPECT_EQ(flushes, 1);  // the flush comes after the hook
    });
    delegate.applicationWillTerminate();
    EXPECT_EQ(calls, (std::vector<std::string>{"terminate"}));
    EXPECT_EQ(flushes, 2);
}

TEST(BoundedShutdown, WaitsForAShutdownThatNeedsTheMainThread) {
    // The shutdown's last step is posted to the main thread, so it can only finish while the wait
    // keeps the event loop turning.
    QObject context;
    const auto started = std::chrono::steady_clock::now();
    const bool finished = ui::runShutdownWithin(
        [&](std::function<void()> done) { QTimer::singleShot(20, &context, [done] { done(); }); }, 2000ms);
    EXPECT_TRUE(finished);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
}

TEST(BoundedShutdown, GivesUpAfterTheLimitAndIgnoresALateCompletion) {
    std::function<void()> late;
    const bool finished = ui::runShutdownWithin([&](std::function<void()> done) { late = std::move(done); }, 50ms);
    EXPECT_FALSE(finished);
    late();  // arrives after the wait: harmless
    EXPECT_TRUE(ui::runShutdownWithin([](std::function<void()> done) { done(); }, 50ms));
}

TEST(DiagnosticContext, HoldsTheFourFacts) {
    const auto context = ui::diagnosticContext(true, false, 0, "localWhisper");
    EXPECT_EQ(context, (std::map<std::string, std::string>{{"Accessibility", "Granted"},
                                                           {"ScreenRecording", "Missing"},
                                                           {"ConnectedClients", "0"},
                                                           {"DictationMode", "localWhisper"}}));
}

TEST(TrayPopover, PlacedBesideTheIconAndInsideTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(316, 400);
    // A top panel: below the icon, centred on it.
    EXPECT_EQ(ui::TrayPopover::placement(QRect(1000, 0, 24, 24), size, screen), QPoint(1011 - 158, 24 + 6));
    // A bottom panel at the right edge: above it, kept on screen.
    EXPECT_EQ(ui::TrayPopover::placement(QRect(1900, 1056, 20, 24), size, screen), QPoint(1920 - 316, 1056 - 6 - 400));
}

}  // namespace
}  // namespace ravu
