#include "companion/server/ServerFiles.h"

#include <cerrno>

#include "companion/server/ReplayWindowFile.h"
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
std::optional<std::string> encodeOrNothing(const T& value) {
    try {
        return encodeJsonText(value);
    } catch (const EncodingError&) {
        return std::nullopt;
    }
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

void ServerFiles::removeStaleTemporaryFiles() const {
    const auto olderThan = std::filesystem::file_time_type::clock::now() - kTemporaryFileGrace;
    for (const char* name : {kIdentityFile, kSettingsFile, kShortcutsFile, ReplayWindowFile::kFileName}) {
        ravu::removeStaleTemporaryFiles(m_folder / name, olderThan);
    }
}

ServerFiles::IdentityLoad ServerFiles::loadOrCreateIdentity() {
    std::error_code readError;
    const auto text = readWholeFile(m_folder / kIdentityFile, readError);
    if (!text && readError != std::errc::no_such_file_or_directory) {
        return {PersistedHostIdentity::makeFresh(), readError, false, {}};
    }
    IdentityLoad fresh{PersistedHostIdentity::makeFresh(), {}, false, {}};
    if (text) {
        const auto stored = decodeOrNothing<PersistedHostIdentity>(*text);
        if (stored && stored->secretData()) return {*stored, {}, false, {}};
        moveAside(kIdentityFile);
        fresh.replaced = true;
    }
    fresh.saveError = saveIdentity(fresh.identity);
    return fresh;
}

std::error_code ServerFiles::saveIdentity(const PersistedHostIdentity& identity) {
    const auto text = encodeOrNothing(identity);
    if (!text) return std::make_error_code(std::errc::invalid_argument);
    if (const auto error = createFolder()) return error;
    return writeFileAtomically(m_folder / kIdentityFile, *text, kPrivateFileMode);
}

ControlSettings ServerFiles::loadSettings() {
    std::error_code readError;
    const auto text = readWholeFile(m_folder / kSettingsFile, readError);
    if (text) {
        if (auto stored = decodeOrNothing<ControlSettings>(*text)) {
            m_settingsTextOnDisk = text;
            return std::move(*stored);
        }
    }
    m_settingsFileUnusable = text.has_value() || readError != std::errc::no_such_file_or_directory;
    return ControlSettings::defaults();
}

std::optional<std::string> ServerFiles::settingsText(const ControlSettings& settings) {
    if (m_settingsFileUnusable) {
        moveAside(kSettingsFile);
        m_settingsFileUnusable = false;
    }
    return encodeOrNothing(settings);
}

std::optional<ShortcutDeckSnapshot> ServerFiles::loadShortcutDeck() const {
    const auto text = readWholeFile(m_folder / kShortcutsFile);
    if (!text) return std::nullopt;
    auto deck = decodeOrNothing<ShortcutDeckSnapshot>(*text);
    if (!deck || deck->tiles.empty()) return std::nullopt;
    return deck;
}

std::optional<std::string> ServerFiles::deckText(const ShortcutDeckSnapshot& deck) { return encodeOrNothing(deck); }

std::function<std::error_code(const std::string&)> ServerFiles::writerOf(const char* fileName) const {
    return [folder = m_folder, fileName](const std::string& text) {
        if (const auto error = createFolders(folder, kPrivateFolderMode)) return error;
        return writeFileAtomically(folder / fileName, text);
    };
}

}  // namespace ravu
