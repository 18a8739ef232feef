#pragma once

// Settings schemas for tests: a fixture folder of schema sources compiled into a temporary folder,
// to be read with GSettings' memory backend (GSETTINGS_BACKEND=memory, set before first use).

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

#include "testing/TemporaryFolder.h"

namespace ravu::testing {

class CompiledSchemas {
public:
    // `fixture` names a folder below tests/fixtures/gsettings.
    explicit CompiledSchemas(const std::string& fixture) {
        const std::string source = std::string(RAVU_TEST_FIXTURES) + "/gsettings/" + fixture;
        const std::string target = "--targetdir=" + m_folder.path().string();
        const char* argv[] = {"glib-compile-schemas", "--strict", target.c_str(), source.c_str(), nullptr};
        gint status = -1;
        GError* error = nullptr;
        if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                          nullptr, &status, &error)) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return;
        }
        EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "glib-compile-schemas " << source;
    }
    const std::filesystem::path& directory() const { return m_folder.path(); }

private:
    TemporaryFolder m_folder;
};

// Writes the touchpad keys the way the desktop's settings panel would, into the memory backend
// that the code under test reads too. Every key starts from its default.
class TouchpadSettingsWriter {
public:
    explicit TouchpadSettingsWriter(const std::filesystem::path& directory) {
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
    TouchpadSettingsWriter(const TouchpadSettingsWriter&) = delete;
    TouchpadSettingsWriter& operator=(const TouchpadSettingsWriter&) = delete;

    void setBoolean(const char* key, bool value) { g_settings_set_boolean(m_settings, key, value); }
    void setClickMethod(const char* nick) { EXPECT_TRUE(g_settings_set_string(m_settings, "click-method", nick)); }

private:
    GSettingsSchemaSource* m_source = nullptr;
    GSettings* m_settings = nullptr;
};

}  // namespace ravu::testing
