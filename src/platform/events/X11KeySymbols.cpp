/*
 * Translates Mac key codes, Unicode code points and modifier flags into X keysyms and modifier
 * groups. The functions are pure and share only a constant table, so they can be called in any
 * order. Key codes are looked up in the table, while code points are computed by rule. Input
 * without a counterpart gives an empty result for keysyms and 0 for groups.
 */
#include "platform/events/X11KeySymbols.h"

#include <X11/keysym.h>

#include <utility>

#include "platform/events/HostEvents.h"

namespace ravu::platform::x11 {

namespace {

// Letters stand in lower case, so an upper-case letter needs Shift as a separate modifier. Each
// code appears once; the lookup scans in order and would ignore a second entry for the same code.
constexpr std::pair<std::uint16_t, std::uint32_t> kKeysyms[] = {
    {36, XK_Return},
    {53, XK_Escape},
    {49, XK_space},
    {48, XK_Tab},
    {51, XK_BackSpace},
    {117, XK_Delete},
    {123, XK_Left},
    {124, XK_Right},
    {125, XK_Down},
    {126, XK_Up},
    {115, XK_Home},
    {119, XK_End},
    {116, XK_Prior},
    {121, XK_Next},
    {0, XK_a},
    {1, XK_s},
    {2, XK_d},
    {3, XK_f},
    {4, XK_h},
    {5, XK_g},
    {6, XK_z},
    {7, XK_x},
    {8, XK_c},
    {9, XK_v},
    {11, XK_b},
    {12, XK_q},
    {13, XK_w},
    {14, XK_e},
    {15, XK_r},
    {16, XK_y},
    {17, XK_t},
    {31, XK_o},
    {32, XK_u},
    {34, XK_i},
    {35, XK_p},
    {37, XK_l},
    {38, XK_j},
    {40, XK_k},
    {45, XK_n},
    {46, XK_m},
    {18, XK_1},
    {19, XK_2},
    {20, XK_3},
    {21, XK_4},
    {23, XK_5},
    {22, XK_6},
    {26, XK_7},
    {28, XK_8},
    {25, XK_9},
    {29, XK_0},
    {50, XK_grave},
    {27, XK_minus},
    {24, XK_equal},
    {33, XK_bracketleft},
    {30, XK_bracketright},
    {42, XK_backslash},
    {41, XK_semicolon},
    {39, XK_apostrophe},
    {43, XK_comma},
    {47, XK_period},
    {44, XK_slash},
    {122, XK_F1},
    {120, XK_F2},
    {99, XK_F3},
    {118, XK_F4},
    {96, XK_F5},
    {97, XK_F6},
    {98, XK_F7},
    {100, XK_F8},
    {101, XK_F9},
    {109, XK_F10},
    {103, XK_F11},
    {111, XK_F12},
    {105, XK_F13},
    {107, XK_F14},
    {113, XK_F15},
    {106, XK_F16},
    {64, XK_F17},
    {79, XK_F18},
    {80, XK_F19},
    {57, XK_Caps_Lock},
};

}  // namespace

std::optional<std::uint32_t> keysymForMacKeyCode(std::uint16_t macKeyCode) {
    for (const auto& [code, keysym] : kKeysyms) {
        if (code == macKeyCode) return keysym;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> keysymForCodePoint(char32_t codePoint) {
    // These three lie below 0x20, so they must be picked out before the control characters are
    // refused.
    if (codePoint == U'\n' || codePoint == U'\r') return XK_Return;
    if (codePoint == U'\t') return XK_Tab;
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)) return std::nullopt;
    // Surrogate halves are not characters: a UTF-16 pair has to be joined into one code point
    // before it comes here.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return std::nullopt;
    // Latin-1 keysyms equal their code points; every other character has a Unicode keysym.
    if (codePoint < 0x100) return static_cast<std::uint32_t>(codePoint);
    // The euro sign, U+20AC, becomes 0x010020AC, while U+00E9 has already returned as plain 0xE9.
    return 0x01000000u | static_cast<std::uint32_t>(codePoint);
}

// Command with Shift gives 1 | 4 = 5. Command with Control gives just 1, since both set the same
// bit.
unsigned modifierGroupsForFlags(std::uint64_t flags) {
    unsigned groups = 0;
    if ((flags & (EventFlags::kCommand | EventFlags::kControl)) != 0) groups |= kControlGroup;
    if ((flags & EventFlags::kOption) != 0) groups |= kAltGroup;
    if ((flags & EventFlags::kShift) != 0) groups |= kShiftGroup;
    return groups;
}

// Must agree with modifierGroupsForFlags: a key's own code and the flag it raises have to lead to
// the same group.
unsigned modifierGroupForMacKeyCode(std::uint16_t macKeyCode) {
    switch (macKeyCode) {
        case 54:  // right Command
        case 55:  // Command
        case 59:  // Control
        case 62:  // right Control
            return kControlGroup;
        case 58:  // Option
        case 61:  // right Option
            return kAltGroup;
        case 56:  // Shift
        case 60:  // right Shift
            return kShiftGroup;
        default:
            return 0;
    }
}

}  // namespace ravu::platform::x11
