/*
 * Wraps the Xlib calls for opening and closing a connection and finding the pointer; a failed open
 * yields an empty owner.
 */
#include "platform/X11Connection.h"

#include <X11/Xlib.h>

namespace ravu::platform {

void X11ConnectionCloser::operator()(_XDisplay* display) const {
    if (display != nullptr) XCloseDisplay(display);
}

X11Connection openX11Connection(const char* displayName) { return X11Connection{XOpenDisplay(displayName)}; }

std::optional<RootPointer> queryRootPointer(_XDisplay* display) {
    Window root = 0;
    Window child = 0;
    RootPointer pointer;
    int windowX = 0;
    int windowY = 0;
    unsigned buttons = 0;
    // The call insists on a place for every result; the windows, window-relative position and
    // buttons are dropped.
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &pointer.x, &pointer.y, &windowX, &windowY,
                       &buttons)) {
        return std::nullopt;
    }
    return pointer;
}

}  // namespace ravu::platform
