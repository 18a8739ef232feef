#pragma once

#include <cstdint>
#include <map>

#include "platform/events/HostEvents.h"
#include "platform/events/X11KeySymbols.h"

namespace ravu::platform {

// The Mac modifier keys held down, and the desktop modifiers (x11::ModifierGroup bits: Control,
// Alt, Shift) they stand for together: what stays pressed between key events.
class HeldModifierKeys {
public:
    // A flags-changed stroke: its key goes down or up.
    void change(const KeyStroke& key) {
        if (key.isDown) {
            m_keys[key.macKeyCode] = x11::modifierGroupForMacKeyCode(key.macKeyCode);
        } else {
            m_keys.erase(key.macKeyCode);
        }
        m_groups = 0;
        for (const auto& [macKeyCode, group] : m_keys) m_groups |= group;
    }
    unsigned groups() const { return m_groups; }

private:
    std::map<std::uint16_t, unsigned> m_keys;  // Mac key code to the group it holds
    unsigned m_groups = 0;
};

}  // namespace ravu::platform
