/*
 * Copies the X server's keycode-to-keysym table into a CoreKeymap that owns its memory, so callers
 * have nothing to XFree.
 */
#include "platform/events/X11CoreKeymap.h"

#include <X11/Xlib.h>

namespace ravu::platform::x11 {

CoreKeymap readCoreKeymap(_XDisplay* display) {
    CoreKeymap keymap;
    int maxKeycode = 0;
    XDisplayKeycodes(display, &keymap.minKeycode, &maxKeycode);
    // Both ends count: keycodes 8 to 255 make 248 rows.
    const int count = maxKeycode - keymap.minKeycode + 1;
    KeySym* keysyms = XGetKeyboardMapping(display, static_cast<KeyCode>(keymap.minKeycode), count, &keymap.perKeycode);
    if (keysyms == nullptr) {
        keymap.perKeycode = 0;
        return keymap;
    }
    keymap.keysyms.assign(keysyms, keysyms + static_cast<std::ptrdiff_t>(count) * keymap.perKeycode);
    XFree(keysyms);
    return keymap;
}

}  // namespace ravu::platform::x11
