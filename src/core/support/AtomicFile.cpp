/*
 * Replaces files in one step, clears up after interrupted writes and reads whole files. A write
 * goes to a temporary file beside the target, which gets its permissions, is flushed if asked,
 * closed and then renamed; the first error skips the steps after it, apart from the close, and
 * removes the temporary file. The writer and the clean-up share the name pattern of these files,
 * so a change to one must be made in the other.
 */
#include "core/support/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace ravu {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

std::error_code writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        // write may take just part of the data: if it takes 4 of 10 bytes, the loop goes round
        // with the other 6. A call interrupted by a signal wrote nothing and is repeated.
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// umask() can only be read by changing it, which would race with other threads creating files;
// the kernel reports it in /proc instead.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

// Makes the rename itself durable; a folder that cannot be synced (some file systems) is no error.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// mkostemp's six characters.
bool isTemporaryNameOf(const std::string& name, const std::string& prefix) {
    constexpr std::size_t kSuffixLength = 6;
    // The exact length is tested first, which keeps the start iterator below within the name. For
    // the prefix ".a.json." a match has 8 + 6 = 14 characters.
    if (name.size() != prefix.size() + kSuffixLength || !name.starts_with(prefix)) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

}  // namespace

std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
                                    std::optional<mode_t> mode, Durability durability) {
    const bool synced = durability == Durability::synced;
    const std::filesystem::path folder = path.parent_path();
    // A target /d/a.json gets the template /d/.a.json.XXXXXX. It shares the folder because rename
    // cannot cross file systems.
    std::string temporaryName = ".";
    temporaryName += path.filename().string();
    temporaryName += ".XXXXXX";
    std::string temporary = (folder / temporaryName).string();
    // mkstemp creates the file 0600, so nothing readable by others exists at any point.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return lastError();

    std::error_code error = writeAll(fd, contents);
    // fchmod does not apply the umask, so the default bits are masked by hand: 0666 with a umask
    // of 022 gives 0644.
    if (!error) {
        // Without an explicit mode the file gets what a plain create would give it.
        const mode_t bits = mode ? *mode : (0666 & ~currentUmask());
        if (::fchmod(fd, bits) != 0) error = lastError();
    }
    // The data must reach the disk before the rename, or a power loss could leave the target name
    // on a file with missing content.
    if (!error && synced && ::fsync(fd) != 0) error = lastError();
    // The close runs even after an error, and its result counts because some file systems report a
    // failed write only then. An earlier error is kept.
    if (::close(fd) != 0 && !error) error = lastError();
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = lastError();
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    if (synced) syncFolder(folder);
    return {};
}

std::size_t removeStaleTemporaryFiles(const std::filesystem::path& path, std::filesystem::file_time_type olderThan) {
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const std::string prefix = "." + path.filename().string() + ".";
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    std::size_t removed = 0;
    // A missing or unreadable folder sets error at once, so the loop does not run and the result
    // is 0. A problem with a single entry just skips that entry.
    for (const auto end = std::filesystem::directory_iterator(); !error && entries != end; entries.increment(error)) {
        const auto& entry = *entries;
        std::error_code entryError;
        if (!isTemporaryNameOf(entry.path().filename().string(), prefix)) continue;
        // symlink_status looks at the link itself, so a symbolic link with a matching name is left
        // alone.
        const auto status = entry.symlink_status(entryError);
        if (entryError || !std::filesystem::is_regular_file(status)) continue;
        const auto written = entry.last_write_time(entryError);
        if (entryError || written >= olderThan) continue;
        if (std::filesystem::remove(entry.path(), entryError)) ++removed;
    }
    return removed;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::error_code ignored;
    return readWholeFile(path, ignored);
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer. The type is then checked
    // on the descriptor, so the answer holds for the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = lastError();
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error = lastError();
    } else if (!S_ISREG(status.st_mode)) {
        error = {S_ISDIR(status.st_mode) ? EISDIR : EINVAL, std::generic_category()};
    }
    if (error) {
        ::close(fd);
        return std::nullopt;
    }
    std::string contents;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            error = lastError();
            ::close(fd);
            return std::nullopt;
        }
        // End of file. An empty file gives an empty string, not an absent value.
        if (count == 0) break;
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return contents;
}

}  // namespace ravu
