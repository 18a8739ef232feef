/*
 * Sets environment variables and builds small folder trees to check where the XDG folders resolve,
 * which folders count as private, and how missing folders are created. Permission checks work on
 * real files in a temporary folder. The variables are overridden within scopes, and the order of
 * those scopes decides what each call sees.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "core/support/XdgFolders.h"
#include "testing/TemporaryFolder.h"

namespace ravu {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryFolder;

// Uses lstat, so a symbolic link is described itself and not its target. The mask drops the file
// type and keeps the permission bits along with setuid, setgid and sticky. If lstat fails, the
// check is recorded and the zeroed status gives 0.
mode_t permissionsOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

TEST(XdgFolders, VariablesWinOnlyWhenAbsolute) {
    struct Case {
        const char* variable;
        std::function<std::optional<std::filesystem::path>()> folder;
        const char* belowHome;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME", configHome, "/home/tester/.config"},
        {"XDG_DATA_HOME", dataHome, "/home/tester/.local/share"},
        {"XDG_CACHE_HOME", cacheHome, "/home/tester/.cache"},
    };
    ScopedEnvironment home("HOME", "/home/tester");
    for (const auto& entry : cases) {
        {
            ScopedEnvironment variable(entry.variable, "/custom/base");
            EXPECT_EQ(entry.folder(), std::filesystem::path("/custom/base")) << entry.variable;
        }
        // An empty or relative value counts as if the variable were not set, so the folder below
        // HOME is expected.
        for (const char* ignored : {"", "relative/base"}) {
            ScopedEnvironment variable(entry.variable, ignored);
            EXPECT_EQ(entry.folder(), std::filesystem::path(entry.belowHome)) << entry.variable << "=" << ignored;
        }
        ScopedEnvironment unset(entry.variable, std::nullopt);
        EXPECT_EQ(entry.folder(), std::filesystem::path(entry.belowHome)) << entry.variable;
    }
}

TEST(XdgFolders, HomeFallsBackToThePasswordDatabase) {
    ScopedEnvironment home("HOME", std::nullopt);
    const auto found = homeFolder();
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->is_absolute());
}

TEST(XdgFolders, PrivateFolderIsRealOwnedAndClosed) {
    // The modes are set with chmod because those of newly created folders depend on the umask.
    TemporaryFolder base;
    std::filesystem::create_directory(base / "closed");
    ::chmod((base / "closed").c_str(), 0700);
    std::filesystem::create_directory(base / "open");
    ::chmod((base / "open").c_str(), 0755);
    std::filesystem::create_directory_symlink(base / "closed", base / "link");

    EXPECT_TRUE(isPrivateFolder(base / "closed"));
    EXPECT_FALSE(isPrivateFolder(base / "open"));
    // The link leads to a folder that passes by itself, so this shows that the link is judged and
    // not what it points to.
    EXPECT_FALSE(isPrivateFolder(base / "link"));
    EXPECT_FALSE(isPrivateFolder(base / "missing"));
}

TEST(XdgFolders, FallbackUsesTheRuntimeFolderOnlyWhenPrivate) {
    TemporaryFolder base;
    std::filesystem::create_directory(base / "runtime");
    ::chmod((base / "runtime").c_str(), 0700);
    std::filesystem::create_directory(base / "shared");
    ::chmod((base / "shared").c_str(), 0777);
    std::filesystem::create_directory_symlink(base / "runtime", base / "link");

    {
        // Confined to its own block, so that this accepted folder is no longer in effect when the
        // refused ones are tried.
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", (base / "runtime").string());
        EXPECT_EQ(privateFallbackFolder(), base / "runtime");
    }
    // The random folder is made inside $TMPDIR, here the test's own folder.
    ScopedEnvironment temporary("TMPDIR", base.path().string());
    // Refused in turn for being open to everyone, for being a link to a folder that would pass,
    // and for not existing. TMPDIR has to be set before the random folder is first made: later
    // calls in the process return that same folder, so its parent would otherwise not be this
    // test's folder.
    for (const auto& refused : {base / "shared", base / "link", base / "missing"}) {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", refused.string());
        const auto fallback = privateFallbackFolder();
        ASSERT_TRUE(fallback.has_value()) << refused;
        EXPECT_NE(fallback, refused);
        EXPECT_EQ(fallback->parent_path(), base.path());
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(fallback->filename().string().rfind("ravu-", 0), 0u);
        EXPECT_TRUE(isPrivateFolder(*fallback));
        EXPECT_EQ(permissionsOf(*fallback), 0700u);
        // One folder per process, not a new one per call.
        EXPECT_EQ(privateFallbackFolder(), fallback);
    }
}

TEST(XdgFolders, CreateFoldersMakesMissingLevelsWithTheMode) {
    TemporaryFolder base;
    const auto leaf = base / "a" / "b" / "c";
    // The result is true on failure, hence the negated checks for success.
    ASSERT_FALSE(createFolders(leaf, 0700));
    // The mode goes to each level that was created, not just to the leaf.
    EXPECT_EQ(permissionsOf(base / "a"), 0700u);
    EXPECT_EQ(permissionsOf(leaf), 0700u);

    // Existing folders keep their mode.
    ::chmod((base / "a").c_str(), 0755);
    ASSERT_FALSE(createFolders(leaf / "d", 0700));
    EXPECT_EQ(permissionsOf(base / "a"), 0755u);

    std::FILE* file = std::fopen((base / "file").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // Fails when the path is a file, when a file stands where a parent folder is needed, and when
    // the path is empty.
    EXPECT_TRUE(createFolders(base / "file"));
    EXPECT_TRUE(createFolders(base / "file" / "below"));
    EXPECT_TRUE(createFolders(""));
}

}  // namespace
}  // namespace ravu
