#pragma once

#include <cstdint>
#include <optional>

namespace ravu::platform {

// The evdev code (linux/input-event-codes.h) of the physical key behind a Mac virtual key code,
// for every key of the key table. A Mac key code names a position on the keyboard, as an evdev
// code does: the layout decides what either types. Modifier keys are pressed by their flags
// instead (see evdevCodeForModifierGroup), and fn has no key.
std::optional<int> evdevCodeForMacKeyCode(std::uint16_t macKeyCode);

// The evdev key that stands for one x11::ModifierGroup (Control, Alt or Shift).
int evdevCodeForModifierGroup(unsigned group);

}  // namespace ravu::platform
