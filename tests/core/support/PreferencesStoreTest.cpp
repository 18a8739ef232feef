/*
 * Checks a key-value store that keeps its entries in one JSON file. The constructor loads the file
 * and each accepted change is saved at once, so a second PreferencesStore opened on the same path
 * shows what really reached the disk. Setters, remove and writeFileAtomically return a result that
 * is true on failure, which is why EXPECT_FALSE here means that a call succeeded. Tests about
 * loading put their file in place before they construct the store.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <thread>
#include <vector>

#include "core/support/AtomicFile.h"
#include "core/support/PreferencesStore.h"
#include "testing/TemporaryFolder.h"

namespace ravu {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryFolder;

TEST(PreferencesStore, ValuesSurviveAReload) {
    TemporaryFolder folder;
    // The "Ravu" folder does not exist yet, so the first save has to create it.
    const auto file = folder / "Ravu" / "defaults.json";
    {
        PreferencesStore store(file);
        EXPECT_FALSE(store.setBool("flag", true));
        // This is -(2^53 + 1), which a double cannot hold. If the store passed integers through a
        // double, it would come back as -9007199254740992.
        EXPECT_FALSE(store.setInt("count", -9007199254740993));
        EXPECT_FALSE(store.setDouble("ratio", 0.1));
        EXPECT_FALSE(store.setString("name", "Grüße"));
        EXPECT_FALSE(store.setJson("list", nlohmann::json::array({1, "two"})));
    }
    PreferencesStore reloaded(file);
    EXPECT_EQ(reloaded.boolValue("flag"), true);
    EXPECT_EQ(reloaded.intValue("count"), -9007199254740993);
    EXPECT_EQ(reloaded.doubleValue("ratio"), 0.1);
    EXPECT_EQ(reloaded.stringValue("name"), "Grüße");
    EXPECT_EQ(reloaded.jsonValue("list"), nlohmann::json::array({1, "two"}));
    EXPECT_FALSE(reloaded.contains("absent"));

    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// A getter gives nullopt for a value of another type instead of converting it, so "1" is not a
// number and 7 is not a bool. The one widening is from integer to double, where 7 reads as 7.0.
TEST(PreferencesStore, GettersReadOnlyTheirOwnType) {
    TemporaryFolder folder;
    ASSERT_FALSE(
        writeFileAtomically(folder / "defaults.json",
                            R"({"bool":true,"int":7,"big":18446744073709551615,"double":1.5,"string":"1","zero":-0})"));
    PreferencesStore store(folder / "defaults.json");
    EXPECT_EQ(store.boolValue("bool"), true);
    EXPECT_FALSE(store.boolValue("int").has_value());
    EXPECT_FALSE(store.boolValue("string").has_value());
    EXPECT_EQ(store.intValue("int"), 7);
    EXPECT_FALSE(store.intValue("double").has_value());
    EXPECT_FALSE(store.intValue("big").has_value());  // beyond int64, not wrapped around
    EXPECT_FALSE(store.intValue("bool").has_value());
    EXPECT_EQ(store.doubleValue("int"), 7.0);
    EXPECT_EQ(store.doubleValue("double"), 1.5);
    EXPECT_FALSE(store.doubleValue("string").has_value());
    EXPECT_EQ(store.intValue("zero"), 0);  // a negative zero is an integer's 0 and a double's -0.0
    // If the value were missing, value_or would supply a positive zero and the check would still
    // fail.
    EXPECT_TRUE(std::signbit(store.doubleValue("zero").value_or(0.0)));
    EXPECT_EQ(store.stringValue("string"), "1");
    EXPECT_FALSE(store.stringValue("int").has_value());
    EXPECT_TRUE(store.contains("string"));
}

TEST(PreferencesStore, DamagedFileGivesAnEmptyStoreThatTheNextChangeReplaces) {
    // The list and the string are valid JSON, but the store needs an object at the top, so they
    // count as damaged like the cut-off text and the empty file.
    for (const char* damaged : {"{\"truncated\": tr", "[1, 2]", "\"text\"", ""}) {
        TemporaryFolder folder;
        ASSERT_FALSE(writeFileAtomically(folder / "defaults.json", damaged));
        PreferencesStore store(folder / "defaults.json");
        EXPECT_FALSE(store.contains("truncated")) << damaged;
        ASSERT_FALSE(store.setBool("fresh", false));
        PreferencesStore reloaded(folder / "defaults.json");
        // A missing value is nullopt, which does not equal false, so this also proves that the
        // entry was saved.
        EXPECT_EQ(reloaded.boolValue("fresh"), false) << damaged;
    }
}

// Builds an object whose member "a" holds nested arrays. The object is itself one level, so 64
// gives 63 arrays inside it. levels must be at least 1, because levels - 1 would wrap around at 0.
std::string nestedFile(std::size_t levels) {
    return "{\"a\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

// Builds the arrays from the inside out: 1 gives [], 2 gives [[]]. The explicit array() call makes
// sure that a single element is wrapped in a new array.
nlohmann::json nestedValue(std::size_t levels) {
    nlohmann::json value = nlohmann::json::array();
    for (std::size_t i = 1; i < levels; ++i) value = nlohmann::json::array({std::move(value)});
    return value;
}

// Nesting beyond what any preference needs, or bytes after a NUL, make a file damaged: the store
// starts empty and moves the file aside for the user instead of overwriting it at the next change
// (or overflowing the stack when it is copied and saved).
TEST(PreferencesStore, DeeplyNestedOrNulCarryingFilesAreDamagedAndKeptAside) {
    using namespace std::string_literals;
    // damaged decides every expectation in the loop: whether "a" is loaded, whether a copy is kept
    // aside, and whether "a" is still there after the next save.
    struct Case {
        const char* name;
        std::string text;
        bool damaged;
    };
    const std::vector<Case> cases = {
        {"64 levels", nestedFile(64), false},
        {"65 levels", nestedFile(65), true},
        {"100,000 levels", nestedFile(100'000), true},
        {"a NUL and more after the object", "{\"a\":true}\0garbage"s, true},
        {"not JSON", "{\"a\": tr", true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryFolder folder;
        const auto file = folder / "defaults.json";
        const auto aside = folder / "defaults.json.damaged";
        ASSERT_FALSE(writeFileAtomically(file, testCase.text));
        PreferencesStore store(file);
        ASSERT_EQ(store.contains("a"), !testCase.damaged);
        // This runs before any setter, so the move has to happen while loading. The file kept
        // aside must hold the original text byte for byte, and a good file must leave none behind.
        EXPECT_EQ(readWholeFile(aside), testCase.damaged ? std::optional<std::string>(testCase.text) : std::nullopt);
        if (!testCase.damaged) {
            // The file's own object takes one of its 64 levels, which leaves 63 for the value.
            EXPECT_EQ(store.jsonValue("a"), nestedValue(63));
        }
        ASSERT_FALSE(store.setBool("fresh", true));
        PreferencesStore reloaded(file);
        EXPECT_EQ(reloaded.boolValue("fresh"), true);
        EXPECT_EQ(reloaded.contains("a"), !testCase.damaged);
    }
}

TEST(PreferencesStore, SavesCompactTextAndRefusesValuesItCouldNotLoadAgain) {
    TemporaryFolder folder;
    PreferencesStore store(folder / "defaults.json");
    // The store's object adds a level around each value: 63 levels become 64 in the file, the
    // deepest that still loads, and 64 would become 65.
    ASSERT_FALSE(store.setJson("deepest", nestedValue(63)));
    ASSERT_FALSE(store.setJson("list", nlohmann::json::array({1, "two"})));
    EXPECT_TRUE(store.setJson("too deep", nestedValue(64)));
    // A refused value must not stay in memory either, or the store would show an entry that its
    // file lacks.
    EXPECT_FALSE(store.contains("too deep"));
    const auto text = readWholeFile(folder / "defaults.json");
    ASSERT_TRUE(text.has_value());
    // dump() without an indent writes no extra whitespace, so equal texts mean that the file was
    // saved compactly.
    EXPECT_EQ(nlohmann::json::parse(*text).dump(), *text);
    PreferencesStore reloaded(folder / "defaults.json");
    EXPECT_EQ(reloaded.jsonValue("deepest"), nestedValue(63));
    EXPECT_EQ(reloaded.jsonValue("list"), nlohmann::json::array({1, "two"}));
}

TEST(PreferencesStore, RefusesValuesWithoutAJsonForm) {
    TemporaryFolder folder;
    PreferencesStore store(folder / "defaults.json");
    EXPECT_TRUE(store.setDouble("nan", std::nan("")));
    EXPECT_TRUE(store.setDouble("infinite", INFINITY));
    EXPECT_TRUE(store.setString("bytes", "\xff\xfe"));
    // All entries are saved together in one file, so a bad value left in memory could spoil later
    // saves of good ones.
    EXPECT_FALSE(store.contains("nan") || store.contains("infinite") || store.contains("bytes"));
    // Later changes still save.
    ASSERT_FALSE(store.setString("ok", "yes"));
    EXPECT_EQ(PreferencesStore(folder / "defaults.json").stringValue("ok"), "yes");
}

TEST(PreferencesStore, RemoveAndOverwrite) {
    TemporaryFolder folder;
    PreferencesStore store(folder / "defaults.json");
    ASSERT_FALSE(store.setInt("key", 1));
    // Setting a key replaces its value and its type: the integer is gone, not kept beside the
    // text.
    ASSERT_FALSE(store.setString("key", "now text"));
    EXPECT_FALSE(store.intValue("key").has_value());
    ASSERT_FALSE(store.remove("key"));
    // Removing a key that does not exist counts as success.
    EXPECT_FALSE(store.remove("never-there"));
    EXPECT_FALSE(PreferencesStore(folder / "defaults.json").contains("key"));
}

// Uses EXPECT because ASSERT needs a function that returns void. If stat fails, the zeroed struct
// gives inode 0 and the test is already marked as failed.
ino_t inodeOf(const std::filesystem::path& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    return status.st_ino;
}

// Each save replaces the file (a new inode), so an unchanged inode means no write.
TEST(PreferencesStore, AnUnchangedValueIsNotWrittenAgainUnlessTheLastSaveFailed) {
    TemporaryFolder folder;
    const auto file = folder / "Ravu" / "defaults.json";
    PreferencesStore store(file);
    ASSERT_FALSE(store.setBool("awake", true));
    const ino_t first = inodeOf(file);
    ASSERT_FALSE(store.setBool("awake", true));
    EXPECT_EQ(inodeOf(file), first);
    ASSERT_FALSE(store.setBool("awake", false));
    EXPECT_NE(inodeOf(file), first);

    // A file where the folder should be: the save fails, and the same value is saved once it can.
    PreferencesStore blocked(folder / "blocker" / "defaults.json");
    // The blocker is written only after the store was constructed, so loading met no obstacle and
    // just the save fails.
    ASSERT_FALSE(writeFileAtomically(folder / "blocker", "not a folder"));
    EXPECT_TRUE(blocked.setBool("awake", true));
    std::filesystem::remove(folder / "blocker");
    // The value is the same as in the failed call, so a test for an unchanged value alone could
    // skip this write and report success with nothing on disk.
    EXPECT_FALSE(blocked.setBool("awake", true));
    EXPECT_EQ(PreferencesStore(folder / "blocker" / "defaults.json").boolValue("awake"), true);
}

TEST(PreferencesStore, TemporaryFilesLeftByAKilledSaveAreRemovedWhenLoaded) {
    TemporaryFolder folder;
    const auto now = std::filesystem::file_time_type::clock::now();
    ASSERT_FALSE(writeFileAtomically(folder / ".defaults.json.k1LLed", "{}"));
    // Both leftovers follow the same name pattern and differ only in age. The five-minute-old one
    // is removed, while the fresh one could belong to a save still running in another process.
    std::filesystem::last_write_time(folder / ".defaults.json.k1LLed", now - std::chrono::minutes(5));
    ASSERT_FALSE(writeFileAtomically(folder / ".defaults.json.wr1t1n", "{}"));
    PreferencesStore store(folder / "defaults.json");
    EXPECT_FALSE(std::filesystem::exists(folder / ".defaults.json.k1LLed"));
    EXPECT_TRUE(std::filesystem::exists(folder / ".defaults.json.wr1t1n")) << "younger than a minute";
}

TEST(PreferencesStore, SettersFromManyThreadsAllLand) {
    TemporaryFolder folder;
    PreferencesStore store(folder / "defaults.json");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            // Each thread writes its own 20 keys, 80 in total, so a save that overwrote another
            // thread's change would show up as a missing key. Results are ignored here because the
            // reload below checks every value.
            for (int i = 0; i < 20; ++i) store.setInt("k" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    }
    for (auto& thread : threads) thread.join();
    PreferencesStore reloaded(folder / "defaults.json");
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 20; ++i) EXPECT_EQ(reloaded.intValue("k" + std::to_string(t) + "_" + std::to_string(i)), i);
    }
}

TEST(PreferencesStore, DefaultFileLiesInTheConfigFolder) {
    // Nothing is opened at this path, so the folder does not have to exist.
    ScopedEnvironment config("XDG_CONFIG_HOME", "/base/config");
    EXPECT_EQ(PreferencesStore::defaultFile(), std::filesystem::path("/base/config/Ravu/defaults.json"));
}

}  // namespace
}  // namespace ravu
