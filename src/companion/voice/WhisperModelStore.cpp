#include "companion/voice/WhisperModelStore.h"

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace ravu {

WhisperModelStore::WhisperModelStore(std::filesystem::path modelsFolder, QObject* parent)
    : QObject(parent), m_modelsFolder(std::move(modelsFolder)) {}

std::filesystem::path WhisperModelStore::filePath(WhisperModelOption option) const {
    return m_modelsFolder / std::string(modelFile(option).fileName);
}

QCoro::Task<platform::Result<std::filesystem::path>> WhisperModelStore::ensureFile(WhisperModelOption option) {
    const std::filesystem::path path = filePath(option);
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) co_return path;
    co_return platform::PlatformError{ENOENT, "The speech model " + path.filename().string() + " is not downloaded."};
}

}  // namespace ravu
