#pragma once

#include <filesystem>

namespace ravu::platform {

// True when `executable` runs where it was installed: its desktop entry
// "com.ravu.companion.desktop" lies in share/applications beside the bin folder that holds it
// (~/.local/bin with ~/.local/share/applications, /usr/bin with /usr/share/applications). A
// program run from a build folder has none there.
bool isInstalledExecutable(const std::filesystem::path& executable);

}  // namespace ravu::platform
