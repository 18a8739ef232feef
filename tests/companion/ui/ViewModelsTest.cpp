/*
 * Drives the view models and compares what they show with what the server then holds. Most tests
 * build a fixture of their own, act through a model or on the server directly, and check settings,
 * signals and the snapshots sent to a greeted client. Change signals are read straight after the
 * call that causes them, while the speech model's load has to be waited for. The later tests cover
 * the timed showing of the pairing code, the login item and the recognition of an installed
 * program.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/support/AtomicFile.h"
#include "platform/session/InstalledProgram.h"
#include "testing/TemporaryFolder.h"
#include "testing/companion/ui/ViewFixture.h"

// The rules of the views, on their C++ models against a real server: what the power bar shows and
// writes, what the trackpad switches write, and the speech engine's status as it changes.
namespace ravu {
namespace {

using testing::snapshotsReceived;
using testing::spinUntil;

// The server's changes in the order they were notified.
struct ChangeOrder {
    explicit ChangeOrder(RavuServer& server) {
        QObject::connect(&server, &RavuServer::keepMacAwakeChanged, &context, [this] { seen.push_back("keepAwake"); });
        QObject::connect(&server, &RavuServer::settingsChanged, &context, [this] { seen.push_back("settings"); });
    }
    // Both connections end when this is destroyed, so the lambdas holding `this` are not called
    // after the struct is gone.
    QObject context;
    std::vector<std::string> seen;
};

TEST(PowerModeChoice, ShowsTheStoredModeOnlyWhileKeepingAwake) {
    struct Case {
        bool keepAwake;
        PowerMode stored;
        const char* shown;
    };
    // The flag is looked at before the stored mode: keepDisplayAwake with the flag off still shows
    // systemDefault. With the flag on, the stored mode is shown as it is, even when that is
    // systemDefault.
    const Case cases[] = {
        {false, PowerMode::keepSystemAwake, "systemDefault"},    {false, PowerMode::keepDisplayAwake, "systemDefault"},
        {true, PowerMode::systemDefault, "systemDefault"},       {true, PowerMode::keepSystemAwake, "keepSystemAwake"},
        {true, PowerMode::keepDisplayAwake, "keepDisplayAwake"},
    };
    testing::ViewFixture fixture;
    ui::PowerModeChoice& power = *fixture.powerMode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ControlSettings settings = fixture.server->settings();
        settings.macPowerMode = c.stored;
        fixture.server->setSettings(settings);
        fixture.server->setKeepMacAwake(c.keepAwake);
        EXPECT_EQ(power.shownMode(), QString::fromLatin1(c.shown));
        // The string_view makes this compare the text; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(power.batterySwitchShown(), std::string_view(c.shown) != "systemDefault");
    }
}

TEST(PowerModeChoice, AChoiceWritesTheFlagFirstThenTheMode) {
    testing::ViewFixture fixture;
    testing::TestClient& client = fixture.greetedClient("Ada's iPad");
    // Starts with the flag off, so that the choice below really changes it and its notification
    // appears in the order.
    fixture.server->setKeepMacAwake(false);
    ui::PowerModeChoice& power = *fixture.powerMode;
    QSignalSpy shown(&power, &ui::PowerModeChoice::shownModeChanged);
    ChangeOrder order(*fixture.server);

    power.choose("keepDisplayAwake");
    EXPECT_EQ(order.seen, (std::vector<std::string>{"keepAwake", "settings"}));
    EXPECT_TRUE(fixture.server->keepMacAwake());
    EXPECT_EQ(fixture.server->settings().macPowerMode, PowerMode::keepDisplayAwake);
    // The two writes reach the client as one snapshot.
    EXPECT_EQ(snapshotsReceived(client), 1);
    EXPECT_EQ(power.shownMode(), QStringLiteral("keepDisplayAwake"));

    // A baseline instead of a fixed number, since the flag and the mode are written one after the
    // other and each may change what is shown.
    const int notified = static_cast<int>(shown.count());
    power.choose("keepDisplayAwake");  // the same choice again is written again
    EXPECT_EQ(snapshotsReceived(client), 1);
    EXPECT_EQ(shown.count(), notified) << "nothing shown changed";

    order.seen.clear();
    power.choose("systemDefault");
    EXPECT_EQ(order.seen, (std::vector<std::string>{"keepAwake", "settings"}));
    EXPECT_FALSE(fixture.server->keepMacAwake());
    EXPECT_EQ(fixture.server->settings().macPowerMode, PowerMode::systemDefault);

    order.seen.clear();
    // Names that are not a mode, the empty one included, write neither the flag nor the settings.
    power.choose("hibernate");
    power.choose("");
    EXPECT_TRUE(order.seen.empty());
    // This one snapshot belongs to the systemDefault choice above, which had not been counted yet;
    // the two refused names add none.
    EXPECT_EQ(snapshotsReceived(client), 1);
}

// Natural Scrolling is the user's own choice: the field, then the end of following the desktop.
TEST(TrackpadChoices, NaturalScrollingWritesTheFieldThenEndsFollowingTheDesktop) {
    testing::ViewFixture fixture;
    testing::TestClient& client = fixture.greetedClient("Ada's iPad");
    ui::TrackpadChoices& trackpad = *fixture.trackpad;
    // The order checked below needs a start where following is on, otherwise ending it would
    // change nothing.
    ASSERT_TRUE(trackpad.followsDesktop());
    std::vector<std::pair<bool, bool>> stored;  // (naturalScrolling, following) after each change
    QObject context;
    // Reads the settings inside the notification, so the state between the two writes is recorded
    // too and not just the final one.
    QObject::connect(&*fixture.server, &RavuServer::settingsChanged, &context, [&] {
        stored.emplace_back(fixture.server->settings().naturalScrolling,
                            fixture.server->settings().matchMacTrackpadPrefs);
    });
    QSignalSpy following(&trackpad, &ui::TrackpadChoices::followsDesktopChanged);

    trackpad.setNaturalScrolling(false);
    // Two separate changes: the field is already false while following is still on, then following
    // ends. Written in one step there would be a single entry.
    EXPECT_EQ(stored, (std::vector<std::pair<bool, bool>>{{false, true}, {false, false}}));
    EXPECT_EQ(snapshotsReceived(client), 2);
    EXPECT_FALSE(trackpad.followsDesktop());
    EXPECT_EQ(following.count(), 1);

    // Not following already: the flag's write is unchanged, yet both changes are still made.
    trackpad.setNaturalScrolling(true);
    // Two snapshots again, although the second write leaves the flag at false: an unchanged record
    // is still sent to clients.
    EXPECT_EQ(snapshotsReceived(client), 2);
    EXPECT_TRUE(fixture.server->settings().naturalScrolling);
    EXPECT_EQ(following.count(), 1);
}

TEST(TrackpadChoices, FollowingIsTurnedOnByCopyingTheDesktopAndOffByTheFlagAlone) {
    testing::ViewFixture fixture;
    ui::TrackpadChoices& trackpad = *fixture.trackpad;
    // These values are put in place before following is turned off, so a copy made at that moment
    // by mistake would show in the comparison below.
    fixture.standIns.systemPreferences.setTrackpad({.naturalScrolling = false, .tapToClickEnabled = false});
    const ControlSettings before = fixture.server->settings();

    trackpad.setFollowsDesktop(false);
    ControlSettings expected = before;
    expected.matchMacTrackpadPrefs = false;
    EXPECT_EQ(fixture.server->settings(), expected) << "turning it off copies nothing";

    // Turning it on copies at once, with no separate sync needed.
    trackpad.setFollowsDesktop(true);
    EXPECT_TRUE(trackpad.followsDesktop());
    EXPECT_FALSE(fixture.server->settings().naturalScrolling);
    EXPECT_FALSE(fixture.server->settings().tapToClickEnabled);
    // The pointer's speed is not among the values copied from the desktop and keeps what it had.
    EXPECT_EQ(fixture.server->settings().pointerSpeed, before.pointerSpeed);

    fixture.standIns.systemPreferences.setTrackpad({.naturalScrolling = true});
    // Here following is already on, so the desktop's new value is fetched by an explicit sync.
    trackpad.syncFromDesktop();
    EXPECT_TRUE(fixture.server->settings().naturalScrolling);
}

// The status follows the mode and the engine's load without the view asking again.
TEST(SpeechEngineStatus, FollowsTheModeAndTheEnginesLoad) {
    testing::ViewFixture fixture;
    DictationEngine& engine = fixture.voice.engine();
    ui::SpeechEngineStatus& status = *fixture.speechEngine;
    // Asks the engine anew at each call, with the mode the server holds then, so the label is
    // compared with its source and not with a copied text.
    const auto engineSays = [&] {
        return QString::fromStdString(engine.statusLabel(fixture.server->settings().dictationMode));
    };
    EXPECT_EQ(status.mode(), QStringLiteral("appleNeural"));
    EXPECT_EQ(status.statusLabel(), engineSays());
    EXPECT_FALSE(status.ready());

    QSignalSpy modes(&status, &ui::SpeechEngineStatus::modeChanged);
    QSignalSpy readiness(&status, &ui::SpeechEngineStatus::readyChanged);
    ControlSettings settings = fixture.server->settings();
    settings.dictationMode = DictationEngineMode::macShortcut;
    fixture.server->setSettings(settings);
    EXPECT_EQ(status.mode(), QStringLiteral("macShortcut"));
    // This mode is ready as soon as it is chosen, with no model to load.
    EXPECT_TRUE(status.ready());
    EXPECT_EQ(status.statusLabel(), engineSays());
    // The server notifies this change as well, but neither the mode nor the readiness differs, so
    // the status must not pass it on.
    settings.pointerSpeed = 2;
    fixture.server->setSettings(settings);
    EXPECT_EQ(modes.count(), 1) << "another field changed nothing shown";
    EXPECT_EQ(readiness.count(), 1);

    // The file has to be in the models folder before the mode is chosen, because choosing it
    // starts the load. Its content is just the word "model", which is enough for the fixture's
    // engine.
    ASSERT_FALSE(
        writeFileAtomically(fixture.voice.models / std::string(modelFile(engine.selectedModel()).fileName), "model"));
    settings.dictationMode = DictationEngineMode::localWhisper;
    fixture.server->setSettings(settings);  // starts the chosen model's load
    // The load ends some time after setSettings returns.
    ASSERT_TRUE(spinUntil([&] { return status.ready(); }));
    EXPECT_EQ(status.statusLabel(), engineSays());
    EXPECT_TRUE(status.statusLabel().startsWith(QStringLiteral("Ready")));
}

TEST(AppearanceSetting, TheBarShowsSystemForAnyTextButLightAndDark) {
    testing::ViewFixture fixture;
    // The match is exact: "Dark" with a capital is shown as system. The stored text itself is left
    // alone.
    const std::pair<const char*, const char*> cases[] = {{"light", "light"},  {"dark", "dark"}, {"system", "system"},
                                                         {"sepia", "system"}, {"", "system"},   {"Dark", "system"}};
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored);
        fixture.appearance.setAppearanceModeRaw(QString::fromLatin1(stored));
        EXPECT_EQ(fixture.appearance.appearanceMode(), QString::fromLatin1(shown));
        EXPECT_EQ(fixture.appearance.appearanceModeRaw(), QString::fromLatin1(stored)) << "kept until a choice";
    }
}

}  // namespace
}  // namespace ravu

namespace ravu {
namespace {

using namespace std::chrono_literals;

// The code holds the key: shown on demand, for two minutes from the latest showing.
TEST(PairingCodeReveal, ShownOnDemandForTwoMinutesFromTheLatestShowing) {
    testing::ManualShellClock clock;
    ui::PairingCodeReveal reveal(clock);
    EXPECT_FALSE(reveal.shown());
    reveal.show();
    clock.advance(60s);
    reveal.show();  // the time starts again
    // Now 179 s have passed since the first showing but 119 s since the second. Had the first
    // showing's two minutes still counted, the code would be hidden by now.
    clock.advance(119s);
    EXPECT_TRUE(reveal.shown());
    clock.advance(1s);
    EXPECT_FALSE(reveal.shown());
    reveal.show();
    reveal.hide();
    reveal.show();
    clock.advance(119s);
    EXPECT_TRUE(reveal.shown()) << "an earlier showing's time does not end a later one";
}

// From a build folder the first grant leaves the login item alone and unrecorded, so the installed
// program still turns it on at its own first grant.
TEST(PermissionMonitor, OnlyAnInstalledProgramTurnsLaunchingAtLoginOnByItself) {
    testing::ViewFixture fixture;
    PermissionMonitor fromBuildFolder(fixture.access, fixture.loginItem, fixture.preferences);
    // The fixture has already refreshed its own monitor with access granted. Removing the key and
    // resetting the status brings back the state before a first grant for the monitors made here.
    fixture.preferences.remove(PermissionMonitor::kAutoLoginConfiguredKey);
    fixture.loginItem.setStatus(platform::LoginItemStatus::notRegistered);
    // Later counts are compared with this one, since the fixture's own monitor may have registered
    // the item before.
    const int registered = fixture.loginItem.registerCalls();
    // Has to come before refresh(), which is where the login item would be turned on.
    fromBuildFolder.setRunsInstalled(false);
    fromBuildFolder.refresh();
    EXPECT_EQ(fixture.loginItem.registerCalls(), registered);
    EXPECT_FALSE(fixture.preferences.contains(PermissionMonitor::kAutoLoginConfiguredKey));

    // A monitor counts as installed unless told otherwise. It finds the key still absent and so
    // treats this as the first grant.
    PermissionMonitor installed(fixture.access, fixture.loginItem, fixture.preferences);
    installed.refresh();
    EXPECT_EQ(fixture.loginItem.registerCalls(), registered + 1);
}

TEST(InstalledProgram, IsTheOneBesideItsInstalledDesktopEntry) {
    testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "prefix/bin");
    std::filesystem::create_directories(folder / "prefix/share/applications");
    std::filesystem::create_directories(folder / "build/src/app");
    // The program file itself is not created in this test: the answer depends on its path and on
    // the desktop entry under the same prefix, in share/applications next to bin.
    EXPECT_FALSE(platform::isInstalledExecutable(folder / "prefix/bin/ravu-companion")) << "no entry yet";
    ASSERT_FALSE(
        writeFileAtomically(folder / "prefix/share/applications/com.ravu.companion.desktop", "[Desktop Entry]"));
    EXPECT_TRUE(platform::isInstalledExecutable(folder / "prefix/bin/ravu-companion"));
    // The entry written above lies under another prefix, so it does not count for a program in the
    // build folder.
    EXPECT_FALSE(platform::isInstalledExecutable(folder / "build/src/app/ravu-companion"));
}

}  // namespace
}  // namespace ravu
