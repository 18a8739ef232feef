#include "TestWindow.h"

#include <X11/Xutil.h>
#include <poll.h>

TestWindow::TestWindow(const std::string& displayName) {
    m_display = XOpenDisplay(displayName.c_str());
    if (m_display == nullptr) return;
    const int screen = DefaultScreen(m_display);
    const Window window =
        XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, DisplayWidth(m_display, screen),
                            DisplayHeight(m_display, screen), 0, 0, 0);
    XSelectInput(m_display, window,
                 KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    XMapWindow(m_display, window);
    XEvent event;
    do {
        XNextEvent(m_display, &event);
    } while (event.type != MapNotify);
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XSync(m_display, False);
    m_window = window;
}

TestWindow::~TestWindow() {
    if (m_display != nullptr) XCloseDisplay(m_display);
}

std::vector<XEvent> TestWindow::collectUntil(const std::function<bool(const XEvent&)>& isMarker,
                                             const std::function<bool(const XEvent&)>& wanted,
                                             std::chrono::milliseconds timeout) {
    std::vector<XEvent> found;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (XPending(m_display) == 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd readable{ConnectionNumber(m_display), POLLIN, 0};
            poll(&readable, 1, static_cast<int>(left.count()));
            continue;
        }
        XEvent event;
        XNextEvent(m_display, &event);
        if (isMarker(event)) break;
        if (wanted(event)) found.push_back(event);
    }
    return found;
}

KeySym TestWindow::keysymOf(const XEvent& keyEvent) const {
    int perKeycode = 0;
    KeySym* keysyms = XGetKeyboardMapping(m_display, static_cast<KeyCode>(keyEvent.xkey.keycode), 1, &perKeycode);
    const KeySym keysym = keysyms != nullptr && perKeycode > 0 ? keysyms[0] : NoSymbol;
    if (keysyms != nullptr) XFree(keysyms);
    return keysym;
}

bool TestWindow::isKeyDown(KeySym keysym) const {
    char keys[32];
    XQueryKeymap(m_display, keys);
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

std::vector<KeySym> TestWindow::keymap() const {
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(m_display, &minKeycode, &maxKeycode);
    int perKeycode = 0;
    const int count = maxKeycode - minKeycode + 1;
    KeySym* keysyms = XGetKeyboardMapping(m_display, static_cast<KeyCode>(minKeycode), count, &perKeycode);
    std::vector<KeySym> copy(keysyms, keysyms + static_cast<std::ptrdiff_t>(count) * perKeycode);
    XFree(keysyms);
    return copy;
}
