#pragma once

#include <cstdint>
#include <optional>

namespace ravu::platform::x11 {

// The X keysym of the key behind a Mac virtual key code, for the keys the injector names;
// modifier keys are handled by their flags instead, and fn has no counterpart.
std::optional<std::uint32_t> keysymForMacKeyCode(std::uint16_t macKeyCode);

// The keysym that types one Unicode code point; none for a control character without a key.
std::optional<std::uint32_t> keysymForCodePoint(char32_t codePoint);

// The X modifiers a Mac flag word stands for: Command and Control become Control, Option becomes
// Alt, Shift stays Shift.
enum ModifierGroup : unsigned { kControlGroup = 1, kAltGroup = 2, kShiftGroup = 4 };
unsigned modifierGroupsForFlags(std::uint64_t flags);
// The group a Mac modifier key stands for (either side's); 0 for fn and every other key.
unsigned modifierGroupForMacKeyCode(std::uint16_t macKeyCode);

}  // namespace ravu::platform::x11
