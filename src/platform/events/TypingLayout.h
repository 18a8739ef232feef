#pragma once

#include <cstdint>
#include <optional>

namespace ravu::platform {

// Which characters the desktop's active keyboard layout can type, on any level that Shift and
// AltGr reach. Main thread.
class TypingLayout {
public:
    virtual ~TypingLayout() = default;
    // The layout's own keysym for a character, or none when no key of the layout types it.
    virtual std::optional<std::uint32_t> keysymFor(char32_t codePoint) const = 0;
};

}  // namespace ravu::platform
