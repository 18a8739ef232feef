/*
 * Holds trackpad settings and a map of overview shortcuts in memory; the const overrides return
 * what the setters last stored.
 */
#pragma once

#include <map>

#include "platform/preferences/SystemPreferences.h"

namespace ravu::platform {

// Preferences that say what the test set, and nothing else.
class InMemorySystemPreferences final : public SystemPreferences {
public:
    void setTrackpad(TrackpadPreferences trackpad) { m_trackpad = trackpad; }
    void setOverviewShortcutEnabled(OverviewShortcut shortcut, std::optional<bool> enabled) {
        m_shortcuts[shortcut] = enabled;
    }

    TrackpadPreferences trackpad() const override { return m_trackpad; }
    std::optional<bool> overviewShortcutEnabled(OverviewShortcut shortcut) const override {
        const auto it = m_shortcuts.find(shortcut);
        // A shortcut never set and one set to nullopt both give nullopt, while a stored false
        // comes back as false.
        return it == m_shortcuts.end() ? std::nullopt : it->second;
    }

private:
    TrackpadPreferences m_trackpad;
    std::map<OverviewShortcut, std::optional<bool>> m_shortcuts;
};

}  // namespace ravu::platform
