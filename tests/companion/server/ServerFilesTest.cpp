/*
 * Checks how ServerFiles keeps the identity, settings and shortcut deck on disk, using real files
 * in a temporary folder. Most tests plant a file by hand or save through the fixture, load it, and
 * then compare the returned values with the modes, names and contents found in the folder. A
 * second ServerFiles on the same folder stands for a restarted server: it shares no memory with
 * the first, so what it returns must have come from disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "companion/server/ServerFiles.h"
#include "core/support/AtomicFile.h"
#include "testing/PrivateMounts.h"
#include "testing/TemporaryFolder.h"

namespace ravu {
namespace {

namespace fs = std::filesystem;

// Masks off the file type and keeps the permission, setuid, setgid and sticky bits, so a match
// with 0600 also shows that the special bits are clear. A missing path leaves the zeroed struct
// alone and gives 0, which matches no mode expected here.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// Makes the parent folders first, because the fixture's folder does not exist until something is
// written there. A failed ASSERT returns from this helper only; the calling test runs on.
void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    ASSERT_FALSE(writeFileAtomically(path, text));
}

struct FilesFixture {
    // Returns the writer's error code, which converts to false on success; hence the EXPECT_FALSE
    // around calls. The encoded text is dereferenced unchecked, so pass only settings that can be
    // encoded.
    std::error_code saveSettings(const ControlSettings& settings) {
        return files.writerOf(ServerFiles::kSettingsFile)(*files.settingsText(settings));
    }
    std::error_code saveShortcutDeck(const ShortcutDeckSnapshot& deck) {
        return files.writerOf(ServerFiles::kShortcutsFile)(*ServerFiles::deckText(deck));
    }

    // Declaration order matters: folder is built from temp, and files from folder.
    testing::TemporaryFolder temp;
    // Two levels below the temporary folder and not created here, so a test can see which mode
    // ServerFiles gives a folder it makes itself.
    fs::path folder = temp / "share" / "Ravu";
    ServerFiles files{folder};
};

TEST(ServerFiles, FreshIdentityIsOwnerOnlyInAnOwnerOnlyFolderAndIsReusedAfterwards) {
    FilesFixture f;
    const auto first = f.files.loadOrCreateIdentity();
    EXPECT_FALSE(first.unreadable);
    EXPECT_FALSE(first.replaced) << "nothing was there to replace";
    EXPECT_FALSE(first.saveError);
    EXPECT_EQ(modeOf(f.folder / "identity.json"), 0600);
    EXPECT_EQ(modeOf(f.folder), 0700);
    EXPECT_TRUE(first.identity.secretData());
    // Counts every entry in the folder, so a leftover temporary or .bad file would fail this too.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.folder), fs::directory_iterator()), 1) << "only identity.json";

    const auto again = ServerFiles(f.folder).loadOrCreateIdentity();
    EXPECT_EQ(again.identity, first.identity);
}

TEST(ServerFiles, AnIdentityWithoutAUsableSecretIsMovedAsideAndReplacedWithANewHostID) {
    const Uuid oldID = *Uuid::parse("11111111-2222-3333-4444-555555555555");
    // 44 characters are 11 groups of 3 bytes, 33 in all; the two padding characters take that down
    // to 31. Without padding, as in the next string, all 33 remain. The two lengths lie just
    // either side of 32.
    const std::string thirtyOne = std::string(42, 'A') + "==";  // 31 bytes once decoded
    const std::string thirtyThree(44, 'A');                     // 33 bytes
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"not JSON", "{oops"},
        {"no secret", R"({"hostID":"11111111-2222-3333-4444-555555555555"})"},
        {"31 bytes", R"({"hostID":"11111111-2222-3333-4444-555555555555","secretBase64":")" + thirtyOne + R"("})"},
        {"33 bytes", R"({"hostID":"11111111-2222-3333-4444-555555555555","secretBase64":")" + thirtyThree + R"("})"},
        {"not base64", R"({"hostID":"11111111-2222-3333-4444-555555555555","secretBase64":"!!!!"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilesFixture f;
        write(f.folder / "identity.json", c.text);
        const auto loaded = f.files.loadOrCreateIdentity();
        EXPECT_FALSE(loaded.unreadable);
        EXPECT_TRUE(loaded.replaced);
        EXPECT_FALSE(loaded.saveError);
        // Four of the five texts carry oldID in a readable form, so this shows that the old ID is
        // not rescued from a file whose secret is unusable.
        EXPECT_NE(loaded.identity.hostID, oldID);
        EXPECT_EQ(readWholeFile(f.folder / "identity.json.bad"), c.text);
        EXPECT_EQ(modeOf(f.folder / "identity.json"), 0600);
    }
}

TEST(ServerFiles, AnIdentityThatCannotBeReadIsLeftAloneAndReported) {
    FilesFixture f;
    fs::create_directories(f.folder / "identity.json");  // EISDIR: unreadable even for root
    const auto loaded = f.files.loadOrCreateIdentity();
    EXPECT_EQ(loaded.unreadable, std::errc::is_a_directory);
    EXPECT_TRUE(fs::is_directory(f.folder / "identity.json"));
    // Moving aside is for contents that were read and found unusable. After a failed read the file
    // may still be good, so nothing may replace it.
    EXPECT_FALSE(fs::exists(f.folder / "identity.json.bad"));

    if (::geteuid() == 0) return;  // root reads files whatever their mode
    FilesFixture g;
    write(g.folder / "identity.json", "{}");
    fs::permissions(g.folder / "identity.json", fs::perms::none);
    EXPECT_EQ(g.files.loadOrCreateIdentity().unreadable, std::errc::permission_denied);
    // Gives the read permission back so that the test itself can check that the contents are
    // unchanged.
    fs::permissions(g.folder / "identity.json", fs::perms::owner_read);
    EXPECT_EQ(*readWholeFile(g.folder / "identity.json"), "{}");
}

TEST(ServerFiles, UndecodableSettingsGiveDefaultsAndAreKeptAsBadBeforeTheFirstSave) {
    FilesFixture f;
    // Valid JSON with a string where a number belongs, so it is the decoding that fails and not
    // the parsing.
    write(f.folder / "settings.json", R"({"pointerSpeed":"fast"})");
    EXPECT_EQ(f.files.loadSettings(), ControlSettings::defaults());
    EXPECT_EQ(readWholeFile(f.folder / "settings.json"), R"({"pointerSpeed":"fast"})") << "untouched until a save";

    ControlSettings changed;
    changed.pointerSpeed = 2;
    EXPECT_FALSE(f.saveSettings(changed));
    EXPECT_EQ(readWholeFile(f.folder / "settings.json.bad"), R"({"pointerSpeed":"fast"})");
    EXPECT_EQ(ServerFiles(f.folder).loadSettings(), changed);

    changed.pointerSpeed = 3;
    EXPECT_FALSE(f.saveSettings(changed));
    // Had the second save moved the file aside again, the .bad copy would now hold the settings
    // with speed 2 and the user's original text would be lost.
    EXPECT_EQ(readWholeFile(f.folder / "settings.json.bad"), R"({"pointerSpeed":"fast"})") << "kept once, not replaced";
}

TEST(ServerFiles, ADeckWithoutTilesLoadsAsNoDeck) {
    FilesFixture f;
    EXPECT_FALSE(f.files.loadShortcutDeck());
    // This writes a file, so the next check covers a deck that is present but has no tiles, unlike
    // the missing file above.
    f.saveShortcutDeck(ShortcutDeckSnapshot(4, {}));
    EXPECT_FALSE(f.files.loadShortcutDeck());
    const ShortcutDeckSnapshot deck(5,
                                    {SyncedShortcutTile(Uuid::random(), "Copy", "doc", RailAction::copy, true, false)});
    f.saveShortcutDeck(deck);
    EXPECT_EQ(f.files.loadShortcutDeck(), deck);
}

TEST(ServerFiles, TheTextOnDiskIsKnownOnlyWhenItWasUsed) {
    FilesFixture f;
    f.files.loadSettings();
    EXPECT_FALSE(f.files.settingsTextOnDisk()) << "no file";
    ControlSettings stored;
    stored.pointerSpeed = 1.5;
    ASSERT_FALSE(f.saveSettings(stored));
    ServerFiles again(f.folder);
    EXPECT_EQ(again.loadSettings(), stored);
    EXPECT_EQ(again.settingsTextOnDisk(), again.settingsText(stored)) << "the same record writes the same text";

    // Parses as JSON but is an array, not a settings object. The load falls back, and the text
    // must then not be reported as the one in use.
    write(f.folder / "settings.json", "[]");
    ServerFiles damaged(f.folder);
    damaged.loadSettings();
    EXPECT_FALSE(damaged.settingsTextOnDisk());
}

TEST(ServerFiles, StaleTemporaryFilesOfTheServerFilesAreRemoved) {
    FilesFixture f;
    // Only the files backdated to this time count as stale; the one named young0 keeps the time at
    // which it was just written.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    for (const char* name : {".identity.json.aaaaaa", ".settings.json.bbbbbb", ".shortcuts.json.cccccc",
                             ".replay-window.bin.eeeeee", ".defaults.json.dddddd", ".settings.json.young0"}) {
        write(f.folder / name, "{");
        if (std::string_view(name) != ".settings.json.young0") fs::last_write_time(f.folder / name, old);
    }
    f.files.removeStaleTemporaryFiles();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(f.folder)) left.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".defaults.json.dddddd", ".settings.json.young0"}))
        << "another file's temporaries and young ones stay";
}

// A full disk or a read-only one: a fresh identity is made but not saved, and the load says so.
TEST(ServerFiles, AFreshIdentityThatCannotBeSavedSaysWhy) {
    testing::TemporaryFolder temp;
    testing::PrivateMounts mounts;
    if (!mounts.available()) GTEST_SKIP() << mounts.whyNot();
    const fs::path full = temp / "full";
    ASSERT_TRUE(mounts.mountSmallTmpfs(full));
    // The disk is filled before ServerFiles first touches it, so the save itself runs out of
    // space.
    ASSERT_TRUE(testing::PrivateMounts::fill(full));
    const fs::path readOnly = temp / "read-only";
    ASSERT_TRUE(mounts.bindReadOnly(readOnly));
    for (const auto& [disk, expected] :
         {std::pair{full, std::errc::no_space_on_device}, std::pair{readOnly, std::errc::read_only_file_system}}) {
        SCOPED_TRACE(disk.string());
        ServerFiles files(disk / "Ravu");
        const auto loaded = files.loadOrCreateIdentity();
        EXPECT_EQ(loaded.saveError, expected);
        EXPECT_TRUE(loaded.identity.secretData());
        // A failed save must not leave an empty or partial file, which the next load would take
        // for a damaged identity.
        EXPECT_FALSE(fs::exists(disk / "Ravu" / "identity.json"));
    }
}

}  // namespace
}  // namespace ravu
