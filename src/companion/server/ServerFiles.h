#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "companion/server/PersistedHostIdentity.h"
#include "core/protocol/ControlSettings.h"
#include "core/protocol/ShortcutDeck.h"

namespace ravu {

// The server's files in its support folder: "identity.json" (owner-only, in an owner-only
// folder), "settings.json" and "shortcuts.json". Reading never creates the folder; every writer
// creates it first. Writes are atomic. The identity is saved at once; the settings and the deck
// are encoded here and written by a writer from writerOf(), on a thread of its own. Main thread,
// except those writers.
class ServerFiles {
public:
    static constexpr const char* kIdentityFile = "identity.json";
    static constexpr const char* kSettingsFile = "settings.json";
    static constexpr const char* kShortcutsFile = "shortcuts.json";

    // "$XDG_DATA_HOME/Ravu" (or below ~/.local/share), else "Ravu" in a private per-user folder.
    static std::filesystem::path defaultSupportFolder();

    explicit ServerFiles(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path pathOf(const char* fileName) const { return m_folder / fileName; }

    // Removes what writes killed before their end left of the three files and of the replay
    // window's (see removeStaleTemporaryFiles). Called once at start, before loading.
    void removeStaleTemporaryFiles() const;

    struct IdentityLoad {
        PersistedHostIdentity identity;
        // Set when an identity file exists but cannot be read. It is left alone, and `identity`
        // is a throwaway that was not saved: nothing may be served with it.
        std::error_code unreadable;
        // The file held no usable identity: it was kept as "identity.json.bad" and replaced.
        bool replaced = false;
        // How saving a fresh identity went (nothing to tell for a stored one).
        std::error_code saveError;
    };
    // The stored identity when it holds a 32-byte secret. A file that reads but does not hold one
    // is moved aside as "identity.json.bad"; a missing or moved-aside one is replaced by a fresh
    // identity, saved at once.
    IdentityLoad loadOrCreateIdentity();
    std::error_code saveIdentity(const PersistedHostIdentity& identity);

    // The stored record, or every default when there is none or it cannot be used. A file that
    // exists but could not be used is kept as "settings.json.bad" by the first save.
    ControlSettings loadSettings();
    // The file's text when loadSettings() used it.
    const std::optional<std::string>& settingsTextOnDisk() const { return m_settingsTextOnDisk; }
    // What a save of the record writes; the first call moves an unusable file aside. Absent when
    // the record has no JSON form.
    std::optional<std::string> settingsText(const ControlSettings& settings);

    // The stored deck when it decodes and holds at least one tile.
    std::optional<ShortcutDeckSnapshot> loadShortcutDeck() const;
    static std::optional<std::string> deckText(const ShortcutDeckSnapshot& deck);

    // Writes a text of settingsText() or deckText() to the file, the folder created first. Safe
    // on any thread.
    std::function<std::error_code(const std::string& text)> writerOf(const char* fileName) const;

private:
    std::error_code createFolder() const;
    void moveAside(const char* fileName) const;

    std::filesystem::path m_folder;
    bool m_settingsFileUnusable = false;
    std::optional<std::string> m_settingsTextOnDisk;
};

}  // namespace ravu
