#include <gtest/gtest.h>

#include "CompanionProcess.h"
#include "X11Desktop.h"
#include "testing/PrivateXServer.h"

// The real program, started the way a desktop starts it, on an X display of the test's own.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using testing::CompanionHome;
using testing::CompanionProcess;
using testing::waitUntil;

constexpr auto kStartLimit = 30s;  // the sanitizer build starts slowly on a loaded machine

bool showsSettingsWindow(testing::X11Desktop& desktop) { return desktop.showsWindow("Ravu", 580, 620); }

TEST(Companion, WithoutATrayHostOpensItsWindowAndEndsCleanlyOnSigterm) {
    const testing::PrivateXServer display;
    ASSERT_TRUE(display.started());
    testing::X11Desktop desktop(display.name());
    ASSERT_TRUE(desktop.connected());
    const CompanionHome home;
    CompanionProcess companion(home, display.name());
    ASSERT_TRUE(waitUntil([&] { return showsSettingsWindow(desktop) || !companion.running(); }, kStartLimit));
    ASSERT_TRUE(companion.running());

    const auto sent = std::chrono::steady_clock::now();
    companion.terminate();
    EXPECT_TRUE(companion.exitsWith(0, 3s));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 3s);
}

// The display goes away under a running companion (the X server crashed, the session ended): it
// ends with status 1, as a program on a lost display does, and leaves the sanitizer build
// nothing to report. It draws with GL here, as on a desktop: the render thread's connection is
// then the one that hears of the loss first.
TEST(Companion, EndsWithoutALeakReportWhenItsDisplayGoesAway) {
    testing::PrivateXServer display;
    ASSERT_TRUE(display.started());
    const CompanionHome home;
    CompanionProcess companion(home, display.name(), {}, [](QProcessEnvironment& environment) {
        environment.remove("QT_QUICK_BACKEND");
        // A leak report ends the sanitizer build with 1 too, as the lost display does: told apart here.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":exitcode=23");
    });
    {
        // Closed before the server goes: Xlib ends a client whose display is lost, this test too.
        testing::X11Desktop desktop(display.name());
        ASSERT_TRUE(desktop.connected());
        ASSERT_TRUE(waitUntil([&] { return showsSettingsWindow(desktop) || !companion.running(); }, kStartLimit));
        ASSERT_TRUE(companion.running());
    }

    display.stop();
    EXPECT_TRUE(companion.exitsWith(1, 20s));
}

// With a tray, setup already done and input access granted, the first launch shows only its
// tray item; a second launch hands "reopen" over, exits, and the first shows its window.
TEST(Companion, ASecondLaunchExitsAndTheFirstShowsItsWindow) {
    const testing::PrivateXServer display;
    ASSERT_TRUE(display.started());
    testing::X11Desktop desktop(display.name());
    ASSERT_TRUE(desktop.connected());
    desktop.becomeTrayHost();
    const CompanionHome home;
    home.writePreferences(R"({"ravu.hasCompletedMacSetup.v1": true})");

    CompanionProcess first(home, display.name());
    ASSERT_TRUE(waitUntil([&] { return desktop.dockRequests() > 0 || !first.running(); }, kStartLimit));
    ASSERT_TRUE(first.running());
    // Well past the first-run delay, nothing opened by itself.
    EXPECT_FALSE(waitUntil([&] { return showsSettingsWindow(desktop); }, 1500ms));

    CompanionProcess second(home, display.name());
    EXPECT_TRUE(second.exitsWith(0, kStartLimit));
    EXPECT_TRUE(waitUntil([&] { return showsSettingsWindow(desktop); }, 5s));
    EXPECT_TRUE(first.running());

    first.terminate();
    EXPECT_TRUE(first.exitsWith(0, 3s));
}

// The benchmark runs without the application: here any attempt to reach a display would end
// the program, and nothing of the application (preferences, telemetry, server files) appears.
// Without a model to measure, the benchmark itself ends with status 1.
TEST(Companion, TheBenchmarkSwitchNeedsNoDisplayAndStartsNothingElse) {
    const CompanionHome home;
    CompanionProcess benchmark(home, "", {QStringLiteral("--benchmark-llm"), QStringLiteral("--quiet")},
                               [](QProcessEnvironment& environment) {
                                   environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
                               });
    EXPECT_TRUE(benchmark.exitsWith(1, kStartLimit));
    for (const char* folder : {"config", "data", "cache"}) {
        EXPECT_TRUE(std::filesystem::is_empty(home / folder)) << folder;
    }
}

}  // namespace
}  // namespace ravu
