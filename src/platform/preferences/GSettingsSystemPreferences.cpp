#include "platform/preferences/GSettingsSystemPreferences.h"

#include <gio/gio.h>

#include <string_view>

#include "platform/Logging.h"

namespace ravu::platform {

namespace {

constexpr const char* kTouchpadSchemaId = "org.gnome.desktop.peripherals.touchpad";

struct SchemaSourceUnref {
    void operator()(GSettingsSchemaSource* source) const { g_settings_schema_source_unref(source); }
};
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

std::unique_ptr<GSettingsSchemaSource, SchemaSourceUnref> openSchemaSource(
    const std::optional<std::filesystem::path>& directory) {
    if (!directory) {
        // The default source may be null on a system without any installed schema.
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        return std::unique_ptr<GSettingsSchemaSource, SchemaSourceUnref>(source ? g_settings_schema_source_ref(source)
                                                                                : nullptr);
    }
    GError* error = nullptr;
    GSettingsSchemaSource* source =
        g_settings_schema_source_new_from_directory(directory->c_str(), nullptr, TRUE, &error);
    if (!source) {
        qCDebug(lcInput, "no settings schemas in %s: %s", directory->c_str(), error->message);
        g_error_free(error);
    }
    return std::unique_ptr<GSettingsSchemaSource, SchemaSourceUnref>(source);
}

}  // namespace

// Looking the schema up first matters: creating settings for a missing schema aborts the process.
struct GSettingsSystemPreferences::Schema {
    std::unique_ptr<GSettingsSchema, SchemaUnref> schema;
    std::unique_ptr<GSettings, ObjectUnref> settings;

    // The key's current value when the schema has it with the expected type.
    VariantPtr read(const char* key, const GVariantType* type) const {
        if (!g_settings_schema_has_key(schema.get(), key)) return nullptr;
        VariantPtr value(g_settings_get_value(settings.get(), key));
        if (!value || !g_variant_is_of_type(value.get(), type)) return nullptr;
        return value;
    }
    std::optional<bool> readBoolean(const char* key) const {
        const auto value = read(key, G_VARIANT_TYPE_BOOLEAN);
        if (!value) return std::nullopt;
        return g_variant_get_boolean(value.get()) != FALSE;
    }
    // "fingers" makes a two-finger click the secondary click; "areas" and "none" do not;
    // "default" leaves it to the hardware, which says nothing we could report.
    std::optional<bool> readTwoFingerClick() const {
        const auto method = read("click-method", G_VARIANT_TYPE_STRING);
        if (!method) return std::nullopt;
        const std::string_view nick = g_variant_get_string(method.get(), nullptr);
        if (nick == "fingers") return true;
        if (nick == "areas" || nick == "none") return false;
        return std::nullopt;
    }
};

GSettingsSystemPreferences::GSettingsSystemPreferences(std::optional<std::filesystem::path> schemaDirectory) {
    const auto source = openSchemaSource(schemaDirectory);
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source.get(), kTouchpadSchemaId, TRUE) : nullptr;
    if (!schema) {
        qCInfo(lcInput, "no touchpad settings schema %s: the desktop's trackpad preferences are not read",
               kTouchpadSchemaId);
        return;
    }
    m_schema = std::make_unique<Schema>();
    m_schema->schema.reset(schema);
    m_schema->settings.reset(g_settings_new_full(schema, nullptr, nullptr));
}

GSettingsSystemPreferences::~GSettingsSystemPreferences() = default;

TrackpadPreferences GSettingsSystemPreferences::trackpad() const {
    TrackpadPreferences trackpad;
    if (!m_schema) return trackpad;
    trackpad.naturalScrolling = m_schema->readBoolean("natural-scroll");
    trackpad.tapToClickEnabled = m_schema->readBoolean("tap-to-click");
    trackpad.twoFingerRightClickEnabled = m_schema->readTwoFingerClick();
    return trackpad;
}

std::unique_ptr<SystemPreferences> makeSystemPreferences() { return std::make_unique<GSettingsSystemPreferences>(); }

}  // namespace ravu::platform
