#include "platform/workspace/X11Workspace.h"

// Qt before Xlib: Xlib's macros (Status, Bool, None) break Qt's headers.
#include "platform/Logging.h"
#include "platform/X11Connection.h"
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

namespace ravu::platform {

namespace {

// What the window manager last published in the root window's _NET_SHOWING_DESKTOP.
bool isShowingDesktop(Display* display, Atom showingDesktop) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), showingDesktop, 0, 1, False, XA_CARDINAL,
                                          &type, &format, &count, &remaining, &data);
    bool showing = false;
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 1) {
        showing = *reinterpret_cast<const long*>(data) != 0;  // format 32 data comes as longs
    }
    if (data) XFree(data);
    return showing;
}

}  // namespace

X11Workspace::X11Workspace(std::string displayName) : m_displayName(std::move(displayName)) {}

void X11Workspace::showAllWindows() { qCInfo(lcInput, "showing every window has no counterpart on this desktop"); }

void X11Workspace::showApplicationWindows() {
    qCInfo(lcInput, "showing the application's windows has no counterpart on this desktop");
}

void X11Workspace::openApplicationLauncher() {
    qCInfo(lcInput, "the application launcher has no counterpart on this desktop");
}

void X11Workspace::toggleShowDesktop() {
    const X11Connection display = openX11Connection(m_displayName.empty() ? nullptr : m_displayName.c_str());
    if (!display) {
        qCWarning(lcInput, "show desktop: no X display");
        return;
    }
    const Atom showingDesktop = XInternAtom(display.get(), "_NET_SHOWING_DESKTOP", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = DefaultRootWindow(display.get());
    event.xclient.message_type = showingDesktop;
    event.xclient.format = 32;
    event.xclient.data.l[0] = isShowingDesktop(display.get(), showingDesktop) ? 0 : 1;
    XSendEvent(display.get(), DefaultRootWindow(display.get()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display.get());
}

std::unique_ptr<Workspace> makeWorkspace() { return std::make_unique<X11Workspace>(); }

}  // namespace ravu::platform
