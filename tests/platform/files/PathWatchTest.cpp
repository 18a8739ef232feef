#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>
#include <functional>

#include "platform/files/PathWatch.h"
#include "testing/TemporaryFolder.h"

namespace ravu::platform {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const char* text) { std::ofstream(file) << text; }

// Whether the watch reports a change once everything the change caused has been read.
bool reportsChange(PathWatch& watch) {
    pollfd readable{watch.descriptor(), POLLIN, 0};
    if (::poll(&readable, 1, 0) <= 0) return false;
    return watch.takeChanges();
}

TEST(PathWatch, ReportsChangesOfTheFileAndOfTheFoldersOnItsPath) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> before;  // what is there when the watch starts
        std::function<void(const fs::path& folder)> change;
        bool reported;
    };
    const auto noting = [](const fs::path&) {};
    const Case cases[] = {
        {"file created", [](const fs::path& f) { fs::create_directories(f / "a/b"); },
         [](const fs::path& f) { write(f / "a/b/file", "x"); }, true},
        {"file written in place",
         [](const fs::path& f) {
             fs::create_directories(f / "a/b");
             write(f / "a/b/file", "x");
         },
         [](const fs::path& f) { std::ofstream(f / "a/b/file", std::ios::app) << "more"; }, true},
        {"file removed",
         [](const fs::path& f) {
             fs::create_directories(f / "a/b");
             write(f / "a/b/file", "x");
         },
         [](const fs::path& f) { fs::remove(f / "a/b/file"); }, true},
        {"file renamed into place",
         [](const fs::path& f) {
             fs::create_directories(f / "a/b");
             write(f / "a/b/other", "x");
         },
         [](const fs::path& f) { fs::rename(f / "a/b/other", f / "a/b/file"); }, true},
        {"missing folder made", noting, [](const fs::path& f) { fs::create_directory(f / "a"); }, true},
        {"another file in the folder", [](const fs::path& f) { fs::create_directories(f / "a/b"); },
         [](const fs::path& f) { write(f / "a/b/unrelated", "x"); }, false},
        {"another folder beside the missing one", noting,
         [](const fs::path& f) { fs::create_directory(f / "elsewhere"); }, false},
    };
    for (const Case& c : cases) {
        const testing::TemporaryFolder folder;
        c.before(folder.path());
        PathWatch watch(folder.path() / "a/b/file");
        ASSERT_GE(watch.descriptor(), 0);
        c.change(folder.path());
        EXPECT_EQ(reportsChange(watch), c.reported) << c.name;
        EXPECT_FALSE(reportsChange(watch)) << c.name << ": nothing more after the change was taken";
    }
}

// Each folder that comes is followed down to the file.
TEST(PathWatch, FollowsThePathAsItsFoldersAppear) {
    const testing::TemporaryFolder folder;
    PathWatch watch(folder.path() / "a/b/file");
    fs::create_directory(folder.path() / "a");
    EXPECT_TRUE(reportsChange(watch));
    fs::create_directory(folder.path() / "a/b");
    EXPECT_TRUE(reportsChange(watch));
    write(folder.path() / "a/b/file", "x");
    EXPECT_TRUE(reportsChange(watch));
    fs::remove_all(folder.path() / "a");
    EXPECT_TRUE(reportsChange(watch));
    fs::create_directories(folder.path() / "a/b");
    write(folder.path() / "a/b/file", "x");
    EXPECT_TRUE(reportsChange(watch)) << "followed again from the folder that was left";
}

}  // namespace
}  // namespace ravu::platform
