/*
 * Checks how the server's files behave when saves are frequent, fail, or were cut short earlier. A
 * connected client sends changes, and the tests compare its snapshots, the status line, the log
 * and the files on disk. Time for the save interval comes from the fixture's clock, which moves
 * only when a test advances it. Full and read-only disks are private mounts, and those tests are
 * skipped where such mounts are not available.
 */
#include <gtest/gtest.h>

#include "companion/server/PairingCoordinator.h"
#include "testing/LogCapture.h"
#include "testing/PrivateMounts.h"
#include "testing/companion/server/ServerTestFixture.h"

// The server's files as the user meets them: saves that fail are told, the latest settings land,
// a damaged key is announced, what killed saves left is cleared away.
namespace ravu {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::ServerFixture;
using testing::spinUntil;

// Works on a copy and sets the same three fields each time, so equal base and speed give equal
// records. The tests rely on this when they compare a whole record with the one on disk.
ControlSettings withSpeed(ControlSettings settings, double speed) {
    settings.pointerSpeed = speed;
    settings.matchMacTrackpadPrefs = false;
    settings.macPowerMode = PowerMode::systemDefault;
    return settings;
}

// Absent while the file cannot be read, which lets a test wait for the first save. The folder
// comes from the fixture's options, so it follows a test that moved it.
std::optional<ControlSettings> settingsOnDisk(const ServerFixture& f) {
    const auto text = readWholeFile(f.options.supportFolder / ServerFiles::kSettingsFile);
    if (!text) return std::nullopt;
    return decodeJsonText<ControlSettings>(*text);
}

// A slider dragged on the phone: every change is applied and told at once, the disk sees the
// first and then at most one write per interval, and stop() writes the latest.
TEST(ServerSaves, ASettingsStormIsToldAtOnceAndItsLatestRecordIsWrittenByStop) {
    ServerFixture f;
    RavuServer& server = f.started();
    auto& phone = f.connect();
    phone.greet();
    const ControlSettings base = server.settings();
    for (int step = 1; step <= 30; ++step) {
        phone.send(msg::UpdateSettings{withSpeed(base, step / 10.0)});
        // Each answer is awaited before the next change goes out, so all 30 steps, 0.1 to 3.0, are
        // answered one by one.
        const auto snapshot = phone.nextOf<msg::SettingsSnapshot>();
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(snapshot->payload.pointerSpeed, step / 10.0);
    }
    EXPECT_EQ(server.settings().pointerSpeed, 3.0);
    ASSERT_TRUE(spinUntil([&] { return settingsOnDisk(f).has_value(); }));
    // The clock has not moved since the first save, so however long the loop took, the disk still
    // holds step 1, 1 / 10.0 = 0.1, while the server is at 3.0.
    EXPECT_EQ(settingsOnDisk(f)->pointerSpeed, 0.1) << "the first change only, until the interval has passed";

    server.stop();
    // Read without spinning: the last write must be finished when stop() returns.
    EXPECT_EQ(settingsOnDisk(f), server.settings());
    EXPECT_EQ(ServerFiles(f.options.supportFolder).loadSettings(), server.settings());
}

// The disk fills up while a phone is connected: the changes still reach every client, the status
// line says what failed each time, the log once per cause, and the next save after space came
// back puts the status line back and the record on disk.
TEST(ServerSaves, AFullDiskIsToldInTheStatusLineAndLoggedOncePerCause) {
    // Locals end in reverse order: first the server's fixture, then the mounts, then the folder
    // they lie in.
    testing::TemporaryFolder disk;
    testing::PrivateMounts mounts;
    if (!mounts.available()) GTEST_SKIP() << mounts.whyNot();
    ASSERT_TRUE(mounts.mountSmallTmpfs(disk.path()));
    ServerFixture f([&](RavuServerOptions& options) { options.supportFolder = disk / "Ravu"; });
    RavuServer& server = f.started();
    auto& phone = f.connect();
    phone.greet("Ada's iPhone");
    ASSERT_TRUE(spinUntil([&] { return server.statusMessage() == QStringLiteral("Connected to Ada's iPhone"); }));
    const ControlSettings base = server.settings();
    phone.send(msg::UpdateSettings{withSpeed(base, 1.0)});
    ASSERT_TRUE(phone.nextOf<msg::SettingsSnapshot>());
    // This good save leaves a known record, speed 1.0, for the check that failed saves keep the
    // old file.
    ASSERT_TRUE(spinUntil([&] { return settingsOnDisk(f) == withSpeed(base, 1.0); }));
    test::LogCapture log("com.ravu.companion.Network");
    ASSERT_TRUE(testing::PrivateMounts::fill(disk.path()));

    const QString settingsFailed = QStringLiteral("Settings could not be saved: No space left on device");
    const QString deckFailed = QStringLiteral("Shortcuts could not be saved: No space left on device");
    // The save of 1.0 began an interval. Without this step the change to 2.0 would wait for its
    // turn and no failure would show.
    f.clock.advance(1s);
    phone.send(msg::UpdateSettings{withSpeed(base, 2.0)});
    ASSERT_TRUE(phone.nextOf<msg::SettingsSnapshot>());
    EXPECT_TRUE(spinUntil([&] { return server.statusMessage() == settingsFailed; }));
    phone.send(msg::UpdateShortcutDeck{
        ShortcutDeckSnapshot(1, {SyncedShortcutTile(Uuid::random(), "Copy", "doc", RailAction::copy, true, false)})});
    // No clock step is needed here, as the interval of the settings does not hold the deck back.
    // The deck's text also replaces the settings' text, so seeing that one again below takes a new
    // failure.
    EXPECT_TRUE(spinUntil([&] { return server.statusMessage() == deckFailed; }));
    f.clock.advance(1s);
    phone.send(msg::UpdateSettings{withSpeed(base, 2.5)});
    const auto snapshot = phone.nextOf<msg::SettingsSnapshot>();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->payload.pointerSpeed, 2.5) << "told at once, saved or not";
    EXPECT_TRUE(spinUntil([&] { return server.statusMessage() == settingsFailed; })) << "told every time";

    const std::string path = (disk / "Ravu" / ServerFiles::kSettingsFile).string();
    const auto messages = log.messages();
    // Two settings saves failed, 2.0 and 2.5, for the same reason, and they share one log line.
    // The shortcuts file gets a line of its own.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Could not save " + path + ": No space left on device"), 1)
        << "logged once per cause";
    EXPECT_TRUE(log.contains("Could not save " + (disk / "Ravu" / ServerFiles::kShortcutsFile).string() +
                             ": No space left on device"));
    EXPECT_EQ(settingsOnDisk(f), withSpeed(base, 1.0)) << "the old file is kept";

    testing::PrivateMounts::unfill(disk.path());
    f.clock.advance(1s);
    phone.send(msg::UpdateSettings{withSpeed(base, 3.0)});
    // The recovery puts back the text from before the failures, not the ready text, because the
    // phone is still connected.
    EXPECT_TRUE(spinUntil([&] { return server.statusMessage() == QStringLiteral("Connected to Ada's iPhone"); }));
    EXPECT_TRUE(log.contains("Saved " + path + " again"));
    EXPECT_EQ(settingsOnDisk(f)->pointerSpeed, 3.0);
}

// Nothing may pair with a key that the next start would not find.
TEST(ServerSaves, AFirstStartOnAFullOrReadOnlyDiskShowsNoPairingCodeAndSaysWhy) {
    testing::TemporaryFolder disk;
    testing::PrivateMounts mounts;
    if (!mounts.available()) GTEST_SKIP() << mounts.whyNot();
    ASSERT_TRUE(mounts.mountSmallTmpfs(disk / "full"));
    ASSERT_TRUE(testing::PrivateMounts::fill(disk / "full"));
    ASSERT_TRUE(mounts.bindReadOnly(disk / "read-only"));
    for (const auto& [folder, reason] : {std::pair{disk / "full", "No space left on device"},
                                         std::pair{disk / "read-only", "Read-only file system"}}) {
        SCOPED_TRACE(reason);
        // Made inside the loop, so one case's server is gone before the next one starts on the
        // other folder.
        ServerFixture f([&](RavuServerOptions& options) { options.supportFolder = folder / "Ravu"; });
        RavuServer& server = f.started();
        const std::string why = std::string("The pairing key could not be saved: ") + reason;
        // The Connect tab's notice is the status text plus what it means for pairing; the status
        // line carries the cause alone.
        EXPECT_EQ(server.pairingNotice().toStdString(), why + ". No device can pair until it is saved.");
        EXPECT_EQ(server.statusMessage().toStdString(), why);
        EXPECT_TRUE(server.pairingURI().isEmpty());
        server.rebuildPairingURI();  // Refresh tries the save again, and fails again
        EXPECT_TRUE(server.pairingURI().isEmpty());
        EXPECT_TRUE(server.isRunning()) << "devices paired before can still connect";
    }
}

TEST(ServerSaves, AReplacedIdentityIsToldInTheStatusLineAndOnTheConnectTab) {
    ServerFixture f;
    fs::create_directories(f.options.supportFolder);
    // JSON that breaks off after a key, so no identity can be read from it. It must be in place
    // before the server starts. A false result means the write succeeded.
    ASSERT_FALSE(writeFileAtomically(f.options.supportFolder / ServerFiles::kIdentityFile, "{\"hostID\":"));
    RavuServer& server = f.started();
    const QString replaced = QString::fromUtf8(PairingCoordinator::kReplacedText);
    EXPECT_EQ(server.statusMessage(), replaced);
    EXPECT_EQ(server.pairingNotice(), replaced);
    auto& phone = f.connect();
    phone.greet();
    // A session that came and went would normally leave the ready text behind; here the line must
    // return to the announcement.
    phone.close();
    EXPECT_TRUE(spinUntil([&] { return server.connectedClients().empty(); }));
    EXPECT_EQ(server.statusMessage(), replaced) << "what the status line goes back to";
}

TEST(ServerSaves, TemporaryFilesThatKilledSavesLeftAreRemovedAtCreation) {
    ServerFixture f;
    fs::create_directories(f.options.supportFolder);
    const auto stale = f.options.supportFolder / ".settings.json.Kx81aQ";
    ASSERT_FALSE(writeFileAtomically(stale, "{\"pointerSp"));
    // Dated two minutes back, so the test speaks for a file of that age and not for one just
    // written.
    fs::last_write_time(stale, fs::file_time_type::clock::now() - 2min);
    // Creation alone must do the clearing: the server is not started, and the file is looked for
    // right after make() returns.
    f.make();
    EXPECT_FALSE(fs::exists(stale));
}

}  // namespace
}  // namespace ravu
