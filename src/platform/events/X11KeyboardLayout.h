#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

struct _XDisplay;
union _XEvent;

namespace ravu::platform::x11 {

// Where the keyboard's own keymap has a keysym: the keycode and whether Shift selects it, in a
// layout group (the first two; others have no placements). Keycodes
// for which `isLent` holds are never offered: they are spare keycodes lent out for a while.
// Keymap changes made by other clients are read again before the next lookup; the group in use is
// followed through the server's events, so asking for it costs no round trip. Main thread only.
class X11KeyboardLayout {
public:
    struct Placement {
        std::uint8_t keycode = 0;
        bool shifted = false;
        friend bool operator==(const Placement&, const Placement&) = default;
    };

    X11KeyboardLayout(_XDisplay* display, std::function<bool(std::uint8_t)> isLent);

    // Takes an event the connection received: keymap changes by others mark it for reading
    // again, a group change is noted. Hand it every event before lookups.
    void handle(const _XEvent& event);
    // The layout group in use, as of the last event handled.
    unsigned activeGroup() const { return m_group; }
    std::optional<Placement> placementOf(unsigned long keysym, unsigned group);

private:
    void load();
    bool isOwnLending(int firstKeycode, int count) const;

    _XDisplay* m_display;
    std::function<bool(std::uint8_t)> m_isLent;
    std::map<std::pair<unsigned, unsigned long>, Placement> m_placements;  // (group, keysym)
    int m_xkbEventBase = -1;
    unsigned m_group = 0;
    bool m_stale = true;
};

}  // namespace ravu::platform::x11
