#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravu::platform {

// True when a GL renderer string names a rasteriser that runs on the CPU: Mesa's llvmpipe,
// softpipe and swrast, and SwiftShader. Such a GL costs the process its code and a thread per
// core, and draws this interface no better than Qt Quick's own software renderer.
bool isSoftwareGlRenderer(std::string_view renderer);

// The GL renderer string of the display this process runs on, read from a context made for the
// purpose; absent when no context can be made. Needs a QGuiApplication. Whatever GL driver it
// loads stays in the process, so it runs in a child made for asking.
std::optional<std::string> currentGlRenderer();

}  // namespace ravu::platform
