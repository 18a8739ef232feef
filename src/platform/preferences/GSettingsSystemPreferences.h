#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/preferences/SystemPreferences.h"

namespace ravu::platform {

// Reads the touchpad settings of the desktop ("org.gnome.desktop.peripherals.touchpad") through
// GSettings, and offers what maps honestly: natural scrolling, tap to click and the two-finger
// secondary click. A desktop without that schema says nothing, and no desktop setting maps to the
// overview shortcuts. Use it on the thread that made it.
class GSettingsSystemPreferences final : public SystemPreferences {
public:
    // Looks the schema up in the system's schema source, or in the compiled schemas of
    // `schemaDirectory` alone when one is given.
    explicit GSettingsSystemPreferences(std::optional<std::filesystem::path> schemaDirectory = std::nullopt);
    ~GSettingsSystemPreferences() override;

    TrackpadPreferences trackpad() const override;
    std::optional<bool> overviewShortcutEnabled(OverviewShortcut) const override { return std::nullopt; }

private:
    struct Schema;
    std::unique_ptr<Schema> m_schema;  // null when the touchpad schema is not installed
};

}  // namespace ravu::platform
