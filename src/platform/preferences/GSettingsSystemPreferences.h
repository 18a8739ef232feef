#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/preferences/SystemPreferences.h"

namespace ravu::platform {

// Reads the touchpad settings of the desktop ("org.gnome.desktop.peripherals.touchpad") through
// GSettings, and offers what maps honestly: natural scrolling in the global domain, tap to click
// and the two-finger secondary click in the built-in trackpad domain. A desktop without that
// schema yields empty domains. Use it on the thread that made it.
class GSettingsSystemPreferences final : public SystemPreferences {
public:
    // Looks the schema up in the system's schema source, or in the compiled schemas of
    // `schemaDirectory` alone when one is given.
    explicit GSettingsSystemPreferences(std::optional<std::filesystem::path> schemaDirectory = std::nullopt);
    ~GSettingsSystemPreferences() override;

    nlohmann::json globalDomain() const override;
    nlohmann::json persistentDomain(std::string_view name) const override;

private:
    struct Schema;
    std::unique_ptr<Schema> m_schema;  // null when the touchpad schema is not installed
};

}  // namespace ravu::platform
