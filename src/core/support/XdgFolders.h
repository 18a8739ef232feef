#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace ravu {

// The per-user base folders of the XDG base-directory rules. Each reads its variable at the time
// of the call; a value that is empty or not an absolute path is ignored, as the rules require,
// and the folder below the home folder is used instead. Absent only when there is no home folder.
std::optional<std::filesystem::path> homeFolder();  // $HOME, else the password database
std::optional<std::filesystem::path> configHome();  // $XDG_CONFIG_HOME, else ~/.config
std::optional<std::filesystem::path> dataHome();    // $XDG_DATA_HOME, else ~/.local/share
std::optional<std::filesystem::path> cacheHome();   // $XDG_CACHE_HOME, else ~/.cache

// A folder that only this user can reach, for when the folders above are unusable: the session's
// $XDG_RUNTIME_DIR when it is a real folder (not a symlink) owned by the user with mode 0700,
// otherwise a folder with a fresh random name made once per process in the temporary folder.
// A fixed name in a shared temporary folder could be taken over by another user beforehand.
std::optional<std::filesystem::path> privateFallbackFolder();

// True when `folder` is a folder (not a symlink) owned by this user that nobody else can enter.
bool isPrivateFolder(const std::filesystem::path& folder);

// Creates `folder` and any missing parents. Folders that this call creates get `mode`; existing
// ones are left as they are. Succeeds when the folder exists afterwards.
std::error_code createFolders(const std::filesystem::path& folder, mode_t mode = 0755);

}  // namespace ravu
