#include "platform/preferences/GSettingsSystemPreferences.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ravu::platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
namespace keys = preference_keys;

// Compiles one fixture folder of schema sources into a fresh folder of its own.
class CompiledSchemas {
public:
    explicit CompiledSchemas(const std::string& fixture) {
        std::string pattern = (fs::temp_directory_path() / "ravu-schemas-XXXXXX").string();
        m_directory = mkdtemp(pattern.data());
        const std::string source = std::string(RAVU_TEST_FIXTURES) + "/gsettings/" + fixture;
        const std::string target = "--targetdir=" + m_directory.string();
        const char* argv[] = {"glib-compile-schemas", "--strict", target.c_str(), source.c_str(), nullptr};
        gint status = -1;
        GError* error = nullptr;
        const bool spawned = g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                          nullptr, nullptr, nullptr, &status, &error);
        if (!spawned) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr));
    }
    ~CompiledSchemas() { fs::remove_all(m_directory); }
    const fs::path& directory() const { return m_directory; }

private:
    fs::path m_directory;
};

// Writes the touchpad keys the way the desktop's settings panel would, into the memory backend
// that the backend under test reads too.
class TouchpadSettingsWriter {
public:
    explicit TouchpadSettingsWriter(const fs::path& directory) {
        m_source = g_settings_schema_source_new_from_directory(directory.c_str(), nullptr, TRUE, nullptr);
        GSettingsSchema* schema =
            g_settings_schema_source_lookup(m_source, "org.gnome.desktop.peripherals.touchpad", FALSE);
        m_settings = g_settings_new_full(schema, nullptr, nullptr);
        g_settings_schema_unref(schema);
        for (const char* key : {"natural-scroll", "tap-to-click", "click-method"}) g_settings_reset(m_settings, key);
    }
    ~TouchpadSettingsWriter() {
        g_object_unref(m_settings);
        g_settings_schema_source_unref(m_source);
    }
    void setBoolean(const char* key, bool value) { g_settings_set_boolean(m_settings, key, value); }
    void setClickMethod(const char* nick) { ASSERT_TRUE(g_settings_set_string(m_settings, "click-method", nick)); }

private:
    GSettingsSchemaSource* m_source = nullptr;
    GSettings* m_settings = nullptr;
};

TEST(GSettingsSystemPreferences, ReadsTheSchemaDefaultsWhenNothingWasSet) {
    const CompiledSchemas schemas("touchpad");
    TouchpadSettingsWriter writer(schemas.directory());
    const GSettingsSystemPreferences preferences(schemas.directory());

    EXPECT_EQ(preferences.globalDomain(), (json{{keys::kNaturalScrolling, true}}));
    EXPECT_EQ(preferences.persistentDomain(keys::kTrackpadDomain),
              (json{{keys::kTapToClick, false}, {keys::kTwoFingerRightClick, true}}));
}

TEST(GSettingsSystemPreferences, ReadsWhatTheUserSet) {
    const CompiledSchemas schemas("touchpad");
    TouchpadSettingsWriter writer(schemas.directory());
    const GSettingsSystemPreferences preferences(schemas.directory());

    writer.setBoolean("natural-scroll", false);
    writer.setBoolean("tap-to-click", true);
    writer.setClickMethod("areas");

    EXPECT_EQ(preferences.globalDomain(), (json{{keys::kNaturalScrolling, false}}));
    EXPECT_EQ(preferences.persistentDomain(keys::kTrackpadDomain),
              (json{{keys::kTapToClick, true}, {keys::kTwoFingerRightClick, false}}));
}

TEST(GSettingsSystemPreferences, ClickMethodMapsToTheTwoFingerClickOnlyWhereItSaysSomething) {
    const CompiledSchemas schemas("touchpad");
    TouchpadSettingsWriter writer(schemas.directory());
    const GSettingsSystemPreferences preferences(schemas.directory());

    const struct {
        const char* nick;
        json expected;  // the value of the two-finger click, null when absent
    } cases[] = {{"fingers", true}, {"areas", false}, {"none", false}, {"default", nullptr}};
    for (const auto& c : cases) {
        writer.setClickMethod(c.nick);
        const json domain = preferences.persistentDomain(keys::kTrackpadDomain);
        EXPECT_EQ(domain.value(keys::kTwoFingerRightClick, json()), c.expected) << c.nick;
        EXPECT_TRUE(domain.contains(keys::kTapToClick)) << c.nick;
    }
}

TEST(GSettingsSystemPreferences, OffersNothingBeyondTheBuiltInTrackpadDomain) {
    const CompiledSchemas schemas("touchpad");
    const GSettingsSystemPreferences preferences(schemas.directory());

    for (const auto name : {keys::kBluetoothTrackpadDomain, keys::kSymbolicHotKeysDomain, std::string_view("")}) {
        EXPECT_EQ(preferences.persistentDomain(name), json::object()) << name;
    }
}

// A desktop without the schema, or with keys of other types, must not abort the process (as
// creating settings for a missing schema would): it simply says nothing.
TEST(GSettingsSystemPreferences, MissingOrMistypedSchemaGivesEmptyDomains) {
    const CompiledSchemas other("other");
    const CompiledSchemas mistyped("mistyped");
    const fs::path nowhere = other.directory() / "missing";
    for (const auto& directory : {other.directory(), mistyped.directory(), nowhere}) {
        const GSettingsSystemPreferences preferences(directory);
        EXPECT_EQ(preferences.globalDomain(), json::object()) << directory;
        EXPECT_EQ(preferences.persistentDomain(keys::kTrackpadDomain), json::object()) << directory;
    }
}

}  // namespace
}  // namespace ravu::platform
