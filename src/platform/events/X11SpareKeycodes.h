#pragma once

#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

struct _XDisplay;

namespace ravu::platform::x11 {

// Keycodes that the keymap leaves empty, lent out to keysyms that no key produces (any Unicode
// character, or a function key the keyboard lacks). A lent keycode keeps its keysym a little
// while after its last use, because clients read the new mapping only after they see the change,
// and is then emptied again; whatever is still lent is emptied on destruction. Main thread only.
class X11SpareKeycodes {
public:
    X11SpareKeycodes(_XDisplay* display, std::chrono::milliseconds restoreDelay);
    ~X11SpareKeycodes();
    X11SpareKeycodes(const X11SpareKeycodes&) = delete;
    X11SpareKeycodes& operator=(const X11SpareKeycodes&) = delete;

    // A keycode that produces the keysym at every shift level, reusing the least recently used
    // spare keycode that is not held when all are lent; none when the keymap has no empty keycode
    // or every one is held. Restarts the restore delay.
    std::optional<std::uint8_t> lend(unsigned long keysym);
    // A held keycode (its key is down) keeps its keysym until it is let go, so that its release
    // reaches the same key; other keycodes are ignored.
    void hold(std::uint8_t keycode);
    void letGo(std::uint8_t keycode);
    std::size_t capacity() const { return m_slots.size(); }
    // Whether the keycode is one of the spare ones, lent out or not.
    bool isSpare(std::uint8_t keycode) const;
    // Empties every lent keycode that is not held.
    void restoreIdle();

private:
    struct Slot {
        std::uint8_t keycode = 0;
        unsigned long keysym = 0;  // 0: empty
        std::uint64_t lastUse = 0;
        bool held = false;
    };

    Slot* slotOf(std::uint8_t keycode);

    void map(std::uint8_t keycode, unsigned long keysym);

    _XDisplay* m_display;
    std::vector<Slot> m_slots;
    std::uint64_t m_useCounter = 0;
    QTimer m_restoreTimer;
};

}  // namespace ravu::platform::x11
