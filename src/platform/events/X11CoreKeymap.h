#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct _XDisplay;

namespace ravu::platform::x11 {

// The server's core keymap as it is now: for each keycode from `minKeycode`, `perKeycode` keysyms
// (each group's two levels, the first group's first).
struct CoreKeymap {
    int minKeycode = 0;
    int perKeycode = 0;
    std::vector<unsigned long> keysyms;

    int keycodeCount() const { return perKeycode == 0 ? 0 : static_cast<int>(keysyms.size()) / perKeycode; }
    std::span<const unsigned long> row(int index) const {
        return std::span(keysyms).subspan(static_cast<std::size_t>(index) * static_cast<std::size_t>(perKeycode),
                                          static_cast<std::size_t>(perKeycode));
    }
};

// Empty when the server does not answer.
CoreKeymap readCoreKeymap(_XDisplay* display);

}  // namespace ravu::platform::x11
