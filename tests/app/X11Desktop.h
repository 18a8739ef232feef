#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <memory>
#include <string>

namespace ravu::testing {

// What a test sees of an X display as a desktop would: the top-level windows and a tray host.
class X11Desktop {
public:
    explicit X11Desktop(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}
    ~X11Desktop() {
        if (m_trayHost) XDestroyWindow(m_display, m_trayHost);
        if (m_display) XCloseDisplay(m_display);
    }
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    bool connected() const { return m_display != nullptr; }

    // Whether a window titled `title` of the given size is on screen (no window manager
    // reparents it here, so it is a child of the root window).
    bool showsWindow(const char* title, int width, int height) {
        // A listed window may be gone by the time it is looked at (the program under test makes
        // and drops windows meanwhile): the error that brings must not end this process, as
        // Xlib's own handler would; the window then counts as not shown.
        const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        bool found = false;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i) found = isShownWindow(children[i], title, width, height);
        }
        if (children) XFree(children);
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return found;
    }

    // Becomes the screen's tray host, so that a program looking for one finds it. The tray host
    // docks nothing; it only counts the programs that asked it to.
    void becomeTrayHost() {
        const Window root = DefaultRootWindow(m_display);
        m_trayHost = XCreateSimpleWindow(m_display, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom selection = XInternAtom(m_display, "_NET_SYSTEM_TRAY_S0", False);
        XSetSelectionOwner(m_display, selection, m_trayHost, CurrentTime);
        XEvent manager{};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = root;
        manager.xclient.message_type = XInternAtom(m_display, "MANAGER", False);
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = static_cast<long>(selection);
        manager.xclient.data.l[2] = static_cast<long>(m_trayHost);
        XSendEvent(m_display, root, False, StructureNotifyMask, &manager);
        XFlush(m_display);
    }
    // Dock requests received so far (a tray item showing itself sends one).
    int dockRequests() {
        const Atom opcode = XInternAtom(m_display, "_NET_SYSTEM_TRAY_OPCODE", False);
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == opcode && event.xclient.data.l[1] == 0) {
                ++m_dockRequests;
            }
        }
        return m_dockRequests;
    }

private:
    bool isShownWindow(Window window, const char* title, int width, int height) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable) return false;
        if (attributes.width != width || attributes.height != height) return false;
        char* name = nullptr;
        if (!XFetchName(m_display, window, &name) || !name) return false;
        const bool matches = std::strcmp(name, title) == 0;
        XFree(name);
        return matches;
    }

    Display* m_display;
    Window m_trayHost = 0;
    int m_dockRequests = 0;
};

}  // namespace ravu::testing
