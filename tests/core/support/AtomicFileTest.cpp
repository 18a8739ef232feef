#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/support/AtomicFile.h"
#include "testing/TemporaryFolder.h"

namespace ravu {
namespace {

using testing::TemporaryFolder;

mode_t permissionsOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

std::size_t entryCount(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(AtomicFile, WritesAndReadsBackExactBytes) {
    TemporaryFolder folder;
    const std::string contents("line one\n\0binary\xff tail", 22);
    ASSERT_FALSE(writeFileAtomically(folder / "data.json", contents));
    EXPECT_EQ(readWholeFile(folder / "data.json"), contents);
    EXPECT_EQ(entryCount(folder.path()), 1u);  // no temporary file left behind

    ASSERT_FALSE(writeFileAtomically(folder / "empty", ""));
    EXPECT_EQ(readWholeFile(folder / "empty"), "");
}

TEST(AtomicFile, ReplacesTheFileInsteadOfRewritingIt) {
    TemporaryFolder folder;
    ASSERT_FALSE(writeFileAtomically(folder / "file", "old"));
    // A second name for the old file sees the old content: the new one took the name over.
    std::filesystem::create_hard_link(folder / "file", folder / "old-link");
    ASSERT_FALSE(writeFileAtomically(folder / "file", "new content"));
    EXPECT_EQ(readWholeFile(folder / "file"), "new content");
    EXPECT_EQ(readWholeFile(folder / "old-link"), "old");
}

TEST(AtomicFile, ReplacesASymlinkRatherThanWritingThroughIt) {
    TemporaryFolder folder;
    ASSERT_FALSE(writeFileAtomically(folder / "elsewhere", "untouched"));
    std::filesystem::create_symlink(folder / "elsewhere", folder / "file");
    ASSERT_FALSE(writeFileAtomically(folder / "file", "written"));
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "file"));
    EXPECT_EQ(readWholeFile(folder / "file"), "written");
    EXPECT_EQ(readWholeFile(folder / "elsewhere"), "untouched");
}

TEST(AtomicFile, ModeIsExplicitOrFollowsTheUmask) {
    TemporaryFolder folder;
    const mode_t previous = ::umask(022);
    EXPECT_FALSE(writeFileAtomically(folder / "plain", "x"));
    EXPECT_FALSE(writeFileAtomically(folder / "secret", "x", 0600));
    ::umask(previous);
    EXPECT_EQ(permissionsOf(folder / "plain"), 0644u);
    EXPECT_EQ(permissionsOf(folder / "secret"), 0600u);

    // Replacing a file takes the new mode, not the old file's.
    ASSERT_FALSE(writeFileAtomically(folder / "plain", "y", 0600));
    EXPECT_EQ(permissionsOf(folder / "plain"), 0600u);
}

TEST(AtomicFile, FailureKeepsTheOldStateAndLeavesNoTemporaryFile) {
    TemporaryFolder folder;
    EXPECT_TRUE(writeFileAtomically(folder / "missing-folder" / "file", "x"));

    // The target name is taken by a folder: rename fails after the temporary file was written.
    std::filesystem::create_directory(folder / "taken");
    std::filesystem::create_directory(folder / "taken" / "child");
    EXPECT_TRUE(writeFileAtomically(folder / "taken", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken" / "child"));
    EXPECT_EQ(entryCount(folder.path()), 1u);
}

TEST(AtomicFile, ReadingSomethingThatIsNotAFileGivesNothing) {
    TemporaryFolder folder;
    EXPECT_FALSE(readWholeFile(folder / "missing").has_value());
    EXPECT_FALSE(readWholeFile(folder.path()).has_value());
}

}  // namespace
}  // namespace ravu
