/*
 * Finds the user's base folders and creates folders with chosen permissions. Environment variables
 * come first; the base folders then fall back to a path below the home folder, and the home folder
 * to the password database. The private fallback folder is instead checked for ownership and mode
 * on every request, and a temporary one is kept for the life of the process.
 */
#include "core/support/XdgFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace ravu {
namespace {

std::optional<std::filesystem::path> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> baseFolder(const char* variable, const char* belowHome) {
    if (auto fromEnvironment = absoluteFromEnvironment(variable)) return fromEnvironment;
    if (auto home = homeFolder()) return *home / belowHome;
    return std::nullopt;
}

std::optional<std::filesystem::path> makeRandomTemporaryFolder() {
    const auto base = absoluteFromEnvironment("TMPDIR").value_or("/tmp");
    // mkdtemp overwrites the X characters in place, so it needs a writable string.
    std::string pattern = (base / "ravu-XXXXXX").string();
    // mkdtemp creates the folder 0700 under a name nobody could have guessed in advance.
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return std::filesystem::path(pattern);
}

}  // namespace

std::optional<std::filesystem::path> homeFolder() {
    if (auto home = absoluteFromEnvironment("HOME")) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    if (found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
    // `pw_dir` points into `buffer`, so the path is copied out before the buffer goes.
    return std::filesystem::path(found->pw_dir);
}

std::optional<std::filesystem::path> configHome() { return baseFolder("XDG_CONFIG_HOME", ".config"); }
std::optional<std::filesystem::path> dataHome() { return baseFolder("XDG_DATA_HOME", ".local/share"); }
std::optional<std::filesystem::path> cacheHome() { return baseFolder("XDG_CACHE_HOME", ".cache"); }

bool isPrivateFolder(const std::filesystem::path& folder) {
    struct stat status {};
    // lstat looks at a symlink itself, so a link to a folder fails the S_ISDIR test.
    if (::lstat(folder.c_str(), &status) != 0) return false;
    // Mode 0750 fails, as 0750 & 077 is 050.
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

std::optional<std::filesystem::path> privateFallbackFolder() {
    if (auto runtime = absoluteFromEnvironment("XDG_RUNTIME_DIR"); runtime && isPrivateFolder(*runtime)) {
        return runtime;
    }
    // Runs on first need only; a failed attempt is remembered too.
    static const std::optional<std::filesystem::path> madeForThisProcess = makeRandomTemporaryFolder();
    if (madeForThisProcess && isPrivateFolder(*madeForThisProcess)) return madeForThisProcess;
    return std::nullopt;
}

std::error_code createFolders(const std::filesystem::path& folder, mode_t mode) {
    if (folder.empty()) return std::make_error_code(std::errc::invalid_argument);
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return {};
    const auto parent = folder.parent_path();
    // The recursion ends at a relative path's first component, whose parent is empty, or at the
    // root, which is its own parent.
    if (!parent.empty() && parent != folder) {
        if (auto parentError = createFolders(parent, mode)) return parentError;
    }
    if (::mkdir(folder.c_str(), mode) == 0) {
        // mkdir applies the umask; the caller asked for these exact bits.
        if (::chmod(folder.c_str(), mode) != 0) return {errno, std::generic_category()};
        return {};
    }
    // Saved before is_directory can change errno. EEXIST with a folder in place can mean another
    // process made it in between, which counts as success.
    const int mkdirError = errno;
    if (mkdirError == EEXIST && std::filesystem::is_directory(folder, error)) return {};
    return {mkdirError, std::generic_category()};
}

}  // namespace ravu
