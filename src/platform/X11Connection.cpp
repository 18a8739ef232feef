#include "platform/X11Connection.h"

#include <X11/Xlib.h>

namespace ravu::platform {

void X11ConnectionCloser::operator()(_XDisplay* display) const {
    if (display != nullptr) XCloseDisplay(display);
}

X11Connection openX11Connection(const char* displayName) { return X11Connection{XOpenDisplay(displayName)}; }

}  // namespace ravu::platform
