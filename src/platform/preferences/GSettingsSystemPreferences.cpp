#include "platform/preferences/GSettingsSystemPreferences.h"

#include <gio/gio.h>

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
    void copyBoolean(const char* key, std::string_view name, nlohmann::json& domain) const {
        if (const auto value = read(key, G_VARIANT_TYPE_BOOLEAN))
            domain[name] = g_variant_get_boolean(value.get()) != FALSE;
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

nlohmann::json GSettingsSystemPreferences::globalDomain() const {
    auto domain = nlohmann::json::object();
    if (m_schema) m_schema->copyBoolean("natural-scroll", preference_keys::kNaturalScrolling, domain);
    return domain;
}

nlohmann::json GSettingsSystemPreferences::persistentDomain(std::string_view name) const {
    auto domain = nlohmann::json::object();
    if (!m_schema || name != preference_keys::kTrackpadDomain) return domain;
    m_schema->copyBoolean("tap-to-click", preference_keys::kTapToClick, domain);
    // "fingers" makes a two-finger click the secondary click; "areas" and "none" do not;
    // "default" leaves it to the hardware, which says nothing we could report.
    if (const auto method = m_schema->read("click-method", G_VARIANT_TYPE_STRING)) {
        const std::string_view nick = g_variant_get_string(method.get(), nullptr);
        if (nick == "fingers") domain[preference_keys::kTwoFingerRightClick] = true;
        if (nick == "areas" || nick == "none") domain[preference_keys::kTwoFingerRightClick] = false;
    }
    return domain;
}

std::unique_ptr<SystemPreferences> makeSystemPreferences() { return std::make_unique<GSettingsSystemPreferences>(); }

}  // namespace ravu::platform
