#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

struct _XDisplay;

namespace ravu::platform::x11 {

// Where the keyboard's own keymap has a keysym: the keycode and whether Shift selects it, in a
// layout group (the first two; others have no placements). Keycodes
// for which `isLent` holds are never offered: they are spare keycodes lent out for a while.
// Changes made by other clients are read again before the next lookup. Main thread only.
class X11KeyboardLayout {
public:
    struct Placement {
        std::uint8_t keycode = 0;
        bool shifted = false;
        friend bool operator==(const Placement&, const Placement&) = default;
    };

    X11KeyboardLayout(_XDisplay* display, std::function<bool(std::uint8_t)> isLent);

    // Handles the events the connection received: keymap changes by others mark it for reading
    // again. Call before lookups.
    void takeEvents();
    // The layout group in use now (a round trip to the server).
    unsigned activeGroup() const;
    std::optional<Placement> placementOf(unsigned long keysym, unsigned group);

private:
    void load();
    bool isOwnLending(int firstKeycode, int count) const;

    _XDisplay* m_display;
    std::function<bool(std::uint8_t)> m_isLent;
    std::map<std::pair<unsigned, unsigned long>, Placement> m_placements;  // (group, keysym)
    int m_xkbEventBase = -1;
    bool m_stale = true;
};

}  // namespace ravu::platform::x11
