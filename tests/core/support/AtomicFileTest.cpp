/*
 * Tests writing a file by way of a temporary one that is renamed over the target, reading a file
 * whole, and clearing up temporaries that were left behind. writeFileAtomically returns something
 * that is true on failure, which is why success is checked with ASSERT_FALSE. Each test works in
 * its own TemporaryFolder, so counting the entries there reveals a leftover temporary file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/support/AtomicFile.h"
#include "testing/TemporaryFolder.h"

namespace ravu {
namespace {

using testing::TemporaryFolder;

// Uses lstat, so a symbolic link is described itself and not its target. The mask 07777 drops the
// file type: 0100644 becomes 0644.
mode_t permissionsOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

// Counts direct entries, hidden ones included, so a temporary whose name starts with a dot is seen
// too.
std::size_t entryCount(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(AtomicFile, WritesAndReadsBackExactBytes) {
    TemporaryFolder folder;
    // The explicit length of 22 is needed: without it the string would end at the zero byte, after
    // 9 characters.
    const std::string contents("line one\n\0binary\xff tail", 22);
    ASSERT_FALSE(writeFileAtomically(folder / "data.json", contents));
    EXPECT_EQ(readWholeFile(folder / "data.json"), contents);
    EXPECT_EQ(entryCount(folder.path()), 1u);  // no temporary file left behind

    ASSERT_FALSE(writeFileAtomically(folder / "empty", ""));
    // An empty file reads as an empty string, which is distinct from the missing value that a
    // failed read gives.
    EXPECT_EQ(readWholeFile(folder / "empty"), "");
}

TEST(AtomicFile, ReplacesTheFileInsteadOfRewritingIt) {
    TemporaryFolder folder;
    ASSERT_FALSE(writeFileAtomically(folder / "file", "old"));
    // A second name for the old file sees the old content: the new one took the name over.
    std::filesystem::create_hard_link(folder / "file", folder / "old-link");
    ASSERT_FALSE(writeFileAtomically(folder / "file", "new content"));
    EXPECT_EQ(readWholeFile(folder / "file"), "new content");
    // Hard links share one inode, so rewriting in place would have changed this name as well.
    EXPECT_EQ(readWholeFile(folder / "old-link"), "old");
}

TEST(AtomicFile, ReplacesASymlinkRatherThanWritingThroughIt) {
    TemporaryFolder folder;
    ASSERT_FALSE(writeFileAtomically(folder / "elsewhere", "untouched"));
    // Opening this name for writing would follow the link and alter "elsewhere"; a rename replaces
    // the link itself.
    std::filesystem::create_symlink(folder / "elsewhere", folder / "file");
    ASSERT_FALSE(writeFileAtomically(folder / "file", "written"));
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "file"));
    EXPECT_EQ(readWholeFile(folder / "file"), "written");
    EXPECT_EQ(readWholeFile(folder / "elsewhere"), "untouched");
}

TEST(AtomicFile, ModeIsExplicitOrFollowsTheUmask) {
    TemporaryFolder folder;
    // The umask belongs to the whole process, so it is set to a known value and put back right
    // after the writes. Those use EXPECT, because a failing ASSERT would return before the
    // restore.
    const mode_t previous = ::umask(022);
    EXPECT_FALSE(writeFileAtomically(folder / "plain", "x"));
    EXPECT_FALSE(writeFileAtomically(folder / "secret", "x", 0600));
    ::umask(previous);
    // Without an explicit mode, 0666 less the umask 022 gives 0644.
    EXPECT_EQ(permissionsOf(folder / "plain"), 0644u);
    EXPECT_EQ(permissionsOf(folder / "secret"), 0600u);

    // Replacing a file takes the new mode, not the old file's.
    ASSERT_FALSE(writeFileAtomically(folder / "plain", "y", 0600));
    EXPECT_EQ(permissionsOf(folder / "plain"), 0600u);
}

TEST(AtomicFile, FailureKeepsTheOldStateAndLeavesNoTemporaryFile) {
    TemporaryFolder folder;
    // The missing parent folder is not created; the write just fails.
    EXPECT_TRUE(writeFileAtomically(folder / "missing-folder" / "file", "x"));

    // The target name is taken by a folder: rename fails after the temporary file was written.
    std::filesystem::create_directory(folder / "taken");
    std::filesystem::create_directory(folder / "taken" / "child");
    EXPECT_TRUE(writeFileAtomically(folder / "taken", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken" / "child"));
    // The one entry is "taken", so the temporary file was removed after the failed rename.
    EXPECT_EQ(entryCount(folder.path()), 1u);
}

// What a write killed before its rename leaves, among what must stay: younger temporary files
// (a write may be under way), other files' temporaries, look-alikes and links.
TEST(AtomicFile, StaleTemporaryFilesOfTheFileAreRemovedAndNothingElse) {
    namespace fs = std::filesystem;
    TemporaryFolder folder;
    // All ages and the limit below are taken from this one moment, so a slow run does not shift
    // them.
    const auto now = fs::file_time_type::clock::now();
    // Creates a file and then sets its time back by age. The ASSERT leaves this lambda alone, not
    // the test.
    const auto written = [&](const std::string& name, fs::file_time_type::duration age) {
        ASSERT_FALSE(writeFileAtomically(folder / name, "x"));
        fs::last_write_time(folder / name, now - age);
    };
    // A temporary is named as a dot, the target's name, a dot and six letters or digits. Of the
    // look-alikes, "abc" is too short, "a1B2c3d" too long, "a-B2c3" has a dash and the last lacks
    // the leading dot.
    written("settings.json", std::chrono::hours(1));
    written(".settings.json.a1B2c3", std::chrono::minutes(2));
    written(".settings.json.ZZZZZZ", std::chrono::hours(30));
    written(".settings.json.young1", std::chrono::seconds(5));
    written(".shortcuts.json.Q1w2E3", std::chrono::hours(1));
    written(".settings.json.abc", std::chrono::hours(1));
    written(".settings.json.a1B2c3d", std::chrono::hours(1));
    written(".settings.json.a-B2c3", std::chrono::hours(1));
    written("settings.json.a1B2c3", std::chrono::hours(1));
    // "folder" has six letters and the entry is made an hour old, so name and age both fit and its
    // type is what keeps it.
    fs::create_directory(folder / ".settings.json.folder");
    fs::last_write_time(folder / ".settings.json.folder", now - std::chrono::hours(1));
    fs::create_symlink(folder / "settings.json", folder / ".settings.json.link12");

    // With a limit of one minute, the files aged 2 minutes and 30 hours go, while the one aged 5
    // seconds stays.
    EXPECT_EQ(removeStaleTemporaryFiles(folder / "settings.json", now - std::chrono::minutes(1)), 2u);
    EXPECT_FALSE(fs::exists(folder / ".settings.json.a1B2c3"));
    EXPECT_FALSE(fs::exists(folder / ".settings.json.ZZZZZZ"));
    for (const char* kept : {"settings.json", ".settings.json.young1", ".shortcuts.json.Q1w2E3", ".settings.json.abc",
                             ".settings.json.a1B2c3d", ".settings.json.a-B2c3", "settings.json.a1B2c3",
                             ".settings.json.folder", ".settings.json.link12"}) {
        // symlink_status looks at the link itself; a plain exists would follow it and answer for
        // settings.json.
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / kept))) << kept;
    }
    EXPECT_EQ(removeStaleTemporaryFiles(folder / "missing" / "settings.json", now), 0u) << "no folder: nothing";
}

TEST(AtomicFile, ReadingSomethingThatIsNotAFileGivesNothing) {
    TemporaryFolder folder;
    EXPECT_FALSE(readWholeFile(folder / "missing").has_value());
    // A folder exists but has no contents to read, so it counts as a failed read as well.
    EXPECT_FALSE(readWholeFile(folder.path()).has_value());
}

}  // namespace
}  // namespace ravu
