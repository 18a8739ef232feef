#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace ravu {

enum class Durability {
    synced,     // on disk before the call returns: survives a power loss
    cacheOnly,  // not flushed: still all-or-nothing for readers, but a power loss may lose it
};

// Replaces `path` with `contents` so that readers see either the old file or the whole new one:
// a temporary file in the same folder is written, flushed to disk and renamed over the target.
// With `mode`, the file is created with exactly those permission bits (for example 0600), never
// wider for a moment. The folder must exist. Returns an empty error code on success; on failure
// the old file is left as it was and no temporary file remains.
std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
                                    std::optional<mode_t> mode = std::nullopt,
                                    Durability durability = Durability::synced);

// Removes the temporary files that writeFileAtomically leaves for `path` when the process is
// killed during a write (".<name>.XXXXXX" beside it) and that were last written before
// `olderThan` (now less kTemporaryFileGrace, at a start); a younger one may belong to a write
// still under way in another process. Only regular files with
// exactly that name pattern are touched. Returns how many were removed.
constexpr std::chrono::minutes kTemporaryFileGrace{1};
std::size_t removeStaleTemporaryFiles(const std::filesystem::path& path, std::filesystem::file_time_type olderThan);

// The whole content of a regular file; absent when it is missing or cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);
// The same, telling why it is absent: ENOENT when there is no file, EISDIR (or another code)
// when something other than a regular file is there, EACCES, EIO and so on when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::error_code& error);

}  // namespace ravu
