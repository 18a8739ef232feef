#include "companion/server/ServerFiles.h"

#include <cerrno>

#include "core/support/AtomicFile.h"
#include "core/support/XdgFolders.h"
#include "platform/Logging.h"

namespace ravu {
namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

template <class T>
std::optional<T> decodeOrNothing(const std::string& text) {
    try {
        return decodeJsonText<T>(text);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

template <class T>
std::error_code writeJson(const std::filesystem::path& path, const T& value, std::optional<mode_t> mode) {
    std::string text;
    try {
        text = encodeJsonText(value);
    } catch (const EncodingError&) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    return writeFileAtomically(path, text, mode);
}

}  // namespace

std::filesystem::path ServerFiles::defaultSupportFolder() {
    if (const auto data = dataHome()) return *data / "Ravu";
    if (const auto fallback = privateFallbackFolder()) return *fallback / "Ravu";
    return std::filesystem::path("Ravu");
}

ServerFiles::ServerFiles(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::error_code ServerFiles::createFolder() const { return createFolders(m_folder, kPrivateFolderMode); }

void ServerFiles::moveAside(const char* fileName) const {
    const auto path = m_folder / fileName;
    std::error_code error;
    std::filesystem::rename(path, std::filesystem::path(path) += ".bad", error);
    if (error) qCWarning(lcNetwork, "Could not keep the unusable %s: %s", fileName, error.message().c_str());
}

ServerFiles::IdentityLoad ServerFiles::loadOrCreateIdentity() {
    std::error_code readError;
    const auto text = readWholeFile(m_folder / kIdentityFile, readError);
    if (!text && readError != std::errc::no_such_file_or_directory) {
        return {PersistedHostIdentity::makeFresh(), readError};
    }
    if (text) {
        const auto stored = decodeOrNothing<PersistedHostIdentity>(*text);
        if (stored && stored->secretData()) return {*stored, {}};
        moveAside(kIdentityFile);
    }
    IdentityLoad fresh{PersistedHostIdentity::makeFresh(), {}};
    saveIdentity(fresh.identity);
    return fresh;
}

std::error_code ServerFiles::saveIdentity(const PersistedHostIdentity& identity) {
    createFolder();
    return writeJson(m_folder / kIdentityFile, identity, kPrivateFileMode);
}

ControlSettings ServerFiles::loadSettings() {
    std::error_code readError;
    const auto text = readWholeFile(m_folder / kSettingsFile, readError);
    if (text) {
        if (auto stored = decodeOrNothing<ControlSettings>(*text)) return std::move(*stored);
    }
    m_settingsFileUnusable = text.has_value() || readError != std::errc::no_such_file_or_directory;
    return ControlSettings::defaults();
}

std::error_code ServerFiles::saveSettings(const ControlSettings& settings) {
    createFolder();
    if (m_settingsFileUnusable) {
        moveAside(kSettingsFile);
        m_settingsFileUnusable = false;
    }
    return writeJson(m_folder / kSettingsFile, settings, std::nullopt);
}

std::optional<ShortcutDeckSnapshot> ServerFiles::loadShortcutDeck() const {
    const auto text = readWholeFile(m_folder / kShortcutsFile);
    if (!text) return std::nullopt;
    auto deck = decodeOrNothing<ShortcutDeckSnapshot>(*text);
    if (!deck || deck->tiles.empty()) return std::nullopt;
    return deck;
}

std::error_code ServerFiles::saveShortcutDeck(const ShortcutDeckSnapshot& deck) const {
    createFolder();
    return writeJson(m_folder / kShortcutsFile, deck, std::nullopt);
}

}  // namespace ravu
