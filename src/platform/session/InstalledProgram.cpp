#include "platform/session/InstalledProgram.h"

#include <system_error>

namespace ravu::platform {

bool isInstalledExecutable(const std::filesystem::path& executable) {
    const std::filesystem::path folder = executable.parent_path();
    if (folder.filename() != "bin") return false;
    std::error_code error;
    return std::filesystem::is_regular_file(
        folder.parent_path() / "share" / "applications" / "com.ravu.companion.desktop", error);
}

}  // namespace ravu::platform
