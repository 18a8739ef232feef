#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

#include "companion/server/PersistedHostIdentity.h"
#include "core/protocol/ControlSettings.h"
#include "core/protocol/ShortcutDeck.h"

namespace ravu {

// The server's files in its support folder: "identity.json" (owner-only, in an owner-only
// folder), "settings.json" and "shortcuts.json". Reading never creates the folder; every writer
// creates it first. Writes are atomic. Main thread.
class ServerFiles {
public:
    static constexpr const char* kIdentityFile = "identity.json";
    static constexpr const char* kSettingsFile = "settings.json";
    static constexpr const char* kShortcutsFile = "shortcuts.json";

    // "$XDG_DATA_HOME/Ravu" (or below ~/.local/share), else "Ravu" in a private per-user folder.
    static std::filesystem::path defaultSupportFolder();

    explicit ServerFiles(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return m_folder; }

    struct IdentityLoad {
        PersistedHostIdentity identity;
        // Set when an identity file exists but cannot be read. It is left alone, and `identity`
        // is a throwaway that was not saved: nothing may be served with it.
        std::error_code unreadable;
    };
    // The stored identity when it holds a 32-byte secret. A file that reads but does not hold one
    // is moved aside as "identity.json.bad"; a missing or moved-aside one is replaced by a fresh
    // identity, saved at once.
    IdentityLoad loadOrCreateIdentity();
    std::error_code saveIdentity(const PersistedHostIdentity& identity);

    // The stored record, or every default when there is none or it cannot be used. A file that
    // exists but could not be used is kept as "settings.json.bad" by the first save.
    ControlSettings loadSettings();
    std::error_code saveSettings(const ControlSettings& settings);

    // The stored deck when it decodes and holds at least one tile.
    std::optional<ShortcutDeckSnapshot> loadShortcutDeck() const;
    std::error_code saveShortcutDeck(const ShortcutDeckSnapshot& deck) const;

private:
    std::error_code createFolder() const;
    void moveAside(const char* fileName) const;

    std::filesystem::path m_folder;
    bool m_settingsFileUnusable = false;
};

}  // namespace ravu
