/*
 * Finds the keycodes without any keysym once, at construction, and rewrites the server's keymap to
 * make them produce wanted characters. lend chooses a slot and restarts a one-shot timer; when
 * that runs out, restoreIdle empties the slots again. hold and letGo bracket a key press and keep
 * its slot from being reassigned or emptied in between.
 */
#include "platform/events/X11SpareKeycodes.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "platform/events/X11CoreKeymap.h"

namespace ravu::platform::x11 {

X11SpareKeycodes::X11SpareKeycodes(_XDisplay* display, std::chrono::milliseconds restoreDelay) : m_display(display) {
    const CoreKeymap keymap = readCoreKeymap(display);
    for (int index = 0; index < keymap.keycodeCount(); ++index) {
        const auto row = keymap.row(index);
        if (std::all_of(row.begin(), row.end(), [](unsigned long keysym) { return keysym == NoSymbol; })) {
            m_slots.push_back(Slot{static_cast<std::uint8_t>(keymap.minKeycode + index)});
        }
    }
    m_restoreTimer.setSingleShot(true);
    m_restoreTimer.setInterval(restoreDelay);
    // The timer is also the connection's context, so the callback that captures `this` cannot
    // outlive the member it belongs to.
    QObject::connect(&m_restoreTimer, &QTimer::timeout, &m_restoreTimer, [this] { restoreIdle(); });
}

X11SpareKeycodes::~X11SpareKeycodes() {
    // Without clearing the marks, restoreIdle would skip these slots and leave their keysyms in
    // the keymap.
    for (Slot& slot : m_slots) slot.held = false;  // the owner has released its keys by now
    restoreIdle();
}

std::optional<std::uint8_t> X11SpareKeycodes::lend(unsigned long keysym) {
    if (m_slots.empty()) return std::nullopt;
    // A keysym already lent keeps its keycode, which spares clients another keymap change.
    auto slot = std::find_if(m_slots.begin(), m_slots.end(), [keysym](const Slot& s) { return s.keysym == keysym; });
    if (slot == m_slots.end()) {
        // Free slots sort before held ones, then by age: of (free, 7), (free, 3) and (held, 1) the
        // second is taken. A slot never used has 0 and goes first. If the smallest is held, all of
        // them are.
        slot = std::min_element(m_slots.begin(), m_slots.end(), [](const Slot& a, const Slot& b) {
            return std::pair(a.held, a.lastUse) < std::pair(b.held, b.lastUse);
        });
        if (slot->held) return std::nullopt;
        map(slot->keycode, keysym);
        slot->keysym = keysym;
    }
    // A counter rather than a clock, so that no two uses tie.
    slot->lastUse = ++m_useCounter;
    m_restoreTimer.start();
    return slot->keycode;
}

X11SpareKeycodes::Slot* X11SpareKeycodes::slotOf(std::uint8_t keycode) {
    const auto slot =
        std::find_if(m_slots.begin(), m_slots.end(), [keycode](const Slot& s) { return s.keycode == keycode; });
    return slot == m_slots.end() || slot->keysym == 0 ? nullptr : &*slot;
}

bool X11SpareKeycodes::isSpare(std::uint8_t keycode) const {
    return std::any_of(m_slots.begin(), m_slots.end(), [keycode](const Slot& s) { return s.keycode == keycode; });
}

void X11SpareKeycodes::hold(std::uint8_t keycode) {
    if (Slot* slot = slotOf(keycode)) slot->held = true;
}

void X11SpareKeycodes::letGo(std::uint8_t keycode) {
    if (Slot* slot = slotOf(keycode)) {
        slot->held = false;
        // The timer may have fired during the hold and passed this slot over, so it is started
        // again to have the slot emptied later.
        m_restoreTimer.start();
    }
}

void X11SpareKeycodes::restoreIdle() {
    m_restoreTimer.stop();
    bool changed = false;
    for (Slot& slot : m_slots) {
        if (slot.keysym == 0 || slot.held) continue;
        map(slot.keycode, NoSymbol);
        slot.keysym = 0;
        changed = true;
    }
    // When the timer calls this, no other request may follow for a while, so the buffered changes
    // are sent now.
    if (changed) XFlush(m_display);
}

void X11SpareKeycodes::map(std::uint8_t keycode, unsigned long keysym) {
    // Both shift levels, so that a held Shift or a letter's case rules cannot change the character.
    KeySym levels[2] = {keysym, keysym};
    XChangeKeyboardMapping(m_display, keycode, 2, levels, 1);
}

}  // namespace ravu::platform::x11
