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
    const auto file = folder / "Ravu" / "defaults.json";
    {
        PreferencesStore store(file);
        EXPECT_FALSE(store.setBool("flag", true));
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
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(PreferencesStore, GettersReadOnlyTheirOwnType) {
    TemporaryFolder folder;
    ASSERT_FALSE(writeFileAtomically(folder / "defaults.json",
                                     R"({"bool":true,"int":7,"big":18446744073709551615,"double":1.5,"string":"1"})"));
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
    EXPECT_EQ(store.stringValue("string"), "1");
    EXPECT_FALSE(store.stringValue("int").has_value());
    EXPECT_TRUE(store.contains("string"));
}

TEST(PreferencesStore, DamagedFileGivesAnEmptyStoreThatTheNextChangeReplaces) {
    for (const char* damaged : {"{\"truncated\": tr", "[1, 2]", "\"text\"", ""}) {
        TemporaryFolder folder;
        ASSERT_FALSE(writeFileAtomically(folder / "defaults.json", damaged));
        PreferencesStore store(folder / "defaults.json");
        EXPECT_FALSE(store.contains("truncated")) << damaged;
        ASSERT_FALSE(store.setBool("fresh", false));
        PreferencesStore reloaded(folder / "defaults.json");
        EXPECT_EQ(reloaded.boolValue("fresh"), false) << damaged;
    }
}

TEST(PreferencesStore, RefusesValuesWithoutAJsonForm) {
    TemporaryFolder folder;
    PreferencesStore store(folder / "defaults.json");
    EXPECT_TRUE(store.setDouble("nan", std::nan("")));
    EXPECT_TRUE(store.setDouble("infinite", INFINITY));
    EXPECT_TRUE(store.setString("bytes", "\xff\xfe"));
    EXPECT_FALSE(store.contains("nan") || store.contains("infinite") || store.contains("bytes"));
    // Later changes still save.
    ASSERT_FALSE(store.setString("ok", "yes"));
    EXPECT_EQ(PreferencesStore(folder / "defaults.json").stringValue("ok"), "yes");
}

TEST(PreferencesStore, RemoveAndOverwrite) {
    TemporaryFolder folder;
    PreferencesStore store(folder / "defaults.json");
    ASSERT_FALSE(store.setInt("key", 1));
    ASSERT_FALSE(store.setString("key", "now text"));
    EXPECT_FALSE(store.intValue("key").has_value());
    ASSERT_FALSE(store.remove("key"));
    EXPECT_FALSE(store.remove("never-there"));
    EXPECT_FALSE(PreferencesStore(folder / "defaults.json").contains("key"));
}

TEST(PreferencesStore, SettersFromManyThreadsAllLand) {
    TemporaryFolder folder;
    PreferencesStore store(folder / "defaults.json");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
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
    ScopedEnvironment config("XDG_CONFIG_HOME", "/base/config");
    EXPECT_EQ(PreferencesStore::defaultFile(), std::filesystem::path("/base/config/Ravu/defaults.json"));
}

}  // namespace
}  // namespace ravu
