#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "companion/server/ServerFiles.h"
#include "core/support/AtomicFile.h"
#include "testing/TemporaryFolder.h"

namespace ravu {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    ASSERT_FALSE(writeFileAtomically(path, text));
}

struct FilesFixture {
    testing::TemporaryFolder temp;
    fs::path folder = temp / "share" / "Ravu";
    ServerFiles files{folder};
};

TEST(ServerFiles, FreshIdentityIsOwnerOnlyInAnOwnerOnlyFolderAndIsReusedAfterwards) {
    FilesFixture f;
    const auto first = f.files.loadOrCreateIdentity();
    EXPECT_FALSE(first.unreadable);
    EXPECT_EQ(modeOf(f.folder / "identity.json"), 0600);
    EXPECT_EQ(modeOf(f.folder), 0700);
    EXPECT_TRUE(first.identity.secretData());
    EXPECT_EQ(std::distance(fs::directory_iterator(f.folder), fs::directory_iterator()), 1) << "only identity.json";

    const auto again = ServerFiles(f.folder).loadOrCreateIdentity();
    EXPECT_EQ(again.identity, first.identity);
}

TEST(ServerFiles, AnIdentityWithoutAUsableSecretIsMovedAsideAndReplacedWithANewHostID) {
    const Uuid oldID = *Uuid::parse("11111111-2222-3333-4444-555555555555");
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
    EXPECT_FALSE(fs::exists(f.folder / "identity.json.bad"));

    if (::geteuid() == 0) return;  // root reads files whatever their mode
    FilesFixture g;
    write(g.folder / "identity.json", "{}");
    fs::permissions(g.folder / "identity.json", fs::perms::none);
    EXPECT_EQ(g.files.loadOrCreateIdentity().unreadable, std::errc::permission_denied);
    fs::permissions(g.folder / "identity.json", fs::perms::owner_read);
    EXPECT_EQ(*readWholeFile(g.folder / "identity.json"), "{}");
}

TEST(ServerFiles, UndecodableSettingsGiveDefaultsAndAreKeptAsBadBeforeTheFirstSave) {
    FilesFixture f;
    write(f.folder / "settings.json", R"({"pointerSpeed":"fast"})");
    EXPECT_EQ(f.files.loadSettings(), ControlSettings::defaults());
    EXPECT_EQ(readWholeFile(f.folder / "settings.json"), R"({"pointerSpeed":"fast"})") << "untouched until a save";

    ControlSettings changed;
    changed.pointerSpeed = 2;
    EXPECT_FALSE(f.files.saveSettings(changed));
    EXPECT_EQ(readWholeFile(f.folder / "settings.json.bad"), R"({"pointerSpeed":"fast"})");
    EXPECT_EQ(ServerFiles(f.folder).loadSettings(), changed);

    changed.pointerSpeed = 3;
    EXPECT_FALSE(f.files.saveSettings(changed));
    EXPECT_EQ(readWholeFile(f.folder / "settings.json.bad"), R"({"pointerSpeed":"fast"})") << "kept once, not replaced";
}

TEST(ServerFiles, ADeckWithoutTilesLoadsAsNoDeck) {
    FilesFixture f;
    EXPECT_FALSE(f.files.loadShortcutDeck());
    f.files.saveShortcutDeck(ShortcutDeckSnapshot(4, {}));
    EXPECT_FALSE(f.files.loadShortcutDeck());
    const ShortcutDeckSnapshot deck(5,
                                    {SyncedShortcutTile(Uuid::random(), "Copy", "doc", RailAction::copy, true, false)});
    f.files.saveShortcutDeck(deck);
    EXPECT_EQ(f.files.loadShortcutDeck(), deck);
}

}  // namespace
}  // namespace ravu
