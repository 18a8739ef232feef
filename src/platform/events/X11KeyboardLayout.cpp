#include "platform/events/X11KeyboardLayout.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/events/X11CoreKeymap.h"

namespace ravu::platform::x11 {

namespace {

// The core keymap holds two levels for each of the first two groups, the first group's first.
constexpr unsigned kGroups = 2;

}  // namespace

X11KeyboardLayout::X11KeyboardLayout(_XDisplay* display, std::function<bool(std::uint8_t)> isLent)
    : m_display(display), m_isLent(std::move(isLent)) {
    // An XKB client hears of keymap changes only through the XKB events it asks for.
    int opcode = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (XkbQueryExtension(display, &opcode, &m_xkbEventBase, &errorBase, &major, &minor)) {
        constexpr unsigned kChanges = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
        XkbSelectEvents(display, XkbUseCoreKbd, kChanges, kChanges);
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
        // Asked once; the events selected above report every later change.
        XkbStateRec state{};
        if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) m_group = state.group;
    } else {
        m_xkbEventBase = -1;
    }
}

void X11KeyboardLayout::handle(const XEvent& event) {
    if (event.type == m_xkbEventBase) {
        const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
        if (xkb.any.xkb_type == XkbNewKeyboardNotify) m_stale = true;
        if (xkb.any.xkb_type == XkbMapNotify && (xkb.map.changed & XkbKeySymsMask) != 0 &&
            !isOwnLending(xkb.map.first_key_sym, xkb.map.num_key_syms)) {
            m_stale = true;
        }
        if (xkb.any.xkb_type == XkbStateNotify && (xkb.state.changed & XkbGroupStateMask) != 0) {
            m_group = static_cast<unsigned>(xkb.state.group);
        }
    } else if (event.type == MappingNotify && event.xmapping.request == MappingKeyboard &&
               !isOwnLending(event.xmapping.first_keycode, event.xmapping.count)) {
        m_stale = true;
    }
}

// A change of one lent keycode is our own lending; anything else is another client's change.
bool X11KeyboardLayout::isOwnLending(int firstKeycode, int count) const {
    return count == 1 && firstKeycode >= 0 && firstKeycode <= 255 && m_isLent(static_cast<std::uint8_t>(firstKeycode));
}

std::optional<X11KeyboardLayout::Placement> X11KeyboardLayout::placementOf(unsigned long keysym, unsigned group) {
    if (m_stale) load();
    const auto found = m_placements.find({group, keysym});
    if (found == m_placements.end()) return std::nullopt;
    return found->second;
}

void X11KeyboardLayout::load() {
    m_stale = false;
    m_placements.clear();
    const CoreKeymap keymap = readCoreKeymap(m_display);
    // Unshifted places first, so that a keysym found on both levels of two keys needs no Shift.
    for (const bool shifted : {false, true}) {
        for (int index = 0; index < keymap.keycodeCount(); ++index) {
            const auto keycode = static_cast<std::uint8_t>(keymap.minKeycode + index);
            if (m_isLent(keycode)) continue;
            const auto row = keymap.row(index);
            for (unsigned group = 0; group < kGroups && 2 * group + 1 < row.size(); ++group) {
                KeySym levels[2] = {row[2 * group], row[2 * group + 1]};
                // A lone letter stands for both of its cases, as the core protocol reads it.
                if (levels[1] == NoSymbol) XConvertCase(levels[0], &levels[0], &levels[1]);
                const KeySym keysym = levels[shifted ? 1 : 0];
                if (keysym != NoSymbol) m_placements.try_emplace({group, keysym}, Placement{keycode, shifted});
            }
        }
    }
}

}  // namespace ravu::platform::x11
