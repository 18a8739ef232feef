#include "platform/events/X11SpareKeycodes.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace ravu::platform::x11 {

X11SpareKeycodes::X11SpareKeycodes(_XDisplay* display, std::chrono::milliseconds restoreDelay) : m_display(display) {
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    int perKeycode = 0;
    const int count = maxKeycode - minKeycode + 1;
    KeySym* keysyms = XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode), count, &perKeycode);
    if (keysyms != nullptr) {
        for (int index = 0; index < count; ++index) {
            const KeySym* row = keysyms + static_cast<std::ptrdiff_t>(index) * perKeycode;
            if (std::all_of(row, row + perKeycode, [](KeySym keysym) { return keysym == NoSymbol; })) {
                m_slots.push_back(Slot{static_cast<std::uint8_t>(minKeycode + index)});
            }
        }
        XFree(keysyms);
    }
    m_restoreTimer.setSingleShot(true);
    m_restoreTimer.setInterval(restoreDelay);
    QObject::connect(&m_restoreTimer, &QTimer::timeout, &m_restoreTimer, [this] { restoreAll(); });
}

X11SpareKeycodes::~X11SpareKeycodes() { restoreAll(); }

std::optional<std::uint8_t> X11SpareKeycodes::lend(unsigned long keysym) {
    if (m_slots.empty()) return std::nullopt;
    auto slot = std::find_if(m_slots.begin(), m_slots.end(), [keysym](const Slot& s) { return s.keysym == keysym; });
    if (slot == m_slots.end()) {
        slot = std::min_element(m_slots.begin(), m_slots.end(),
                                [](const Slot& a, const Slot& b) { return a.lastUse < b.lastUse; });
        map(slot->keycode, keysym);
        slot->keysym = keysym;
    }
    slot->lastUse = ++m_useCounter;
    m_restoreTimer.start();
    return slot->keycode;
}

void X11SpareKeycodes::restoreAll() {
    m_restoreTimer.stop();
    bool changed = false;
    for (Slot& slot : m_slots) {
        if (slot.keysym == 0) continue;
        map(slot.keycode, NoSymbol);
        slot.keysym = 0;
        changed = true;
    }
    if (changed) XFlush(m_display);
}

void X11SpareKeycodes::map(std::uint8_t keycode, unsigned long keysym) {
    // Both shift levels, so that a held Shift or a letter's case rules cannot change the character.
    KeySym levels[2] = {keysym, keysym};
    XChangeKeyboardMapping(m_display, keycode, 2, levels, 1);
}

}  // namespace ravu::platform::x11
