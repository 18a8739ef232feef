#pragma once

// Include after gtest and Qt: the X11 headers' macros (None, Bool, Status) break theirs.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace ravu::testing {

// A window of the test's own that covers the screen and holds the keyboard focus, on a connection
// of its own, so that the events an X11 backend posts can be read back as a client sees them.
class TestWindow {
public:
    explicit TestWindow(const std::string& displayName);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    Display* display() const { return m_display; }
    bool ready() const { return m_window != 0; }

    // Reads events up to the first one that `isMarker` accepts (or until the timeout passes) and
    // returns those before it that `wanted` accepts. Tests post a marker event after the events
    // under test, so that "nothing more arrived" needs no waiting.
    std::vector<XEvent> collectUntil(const std::function<bool(const XEvent&)>& isMarker,
                                     const std::function<bool(const XEvent&)>& wanted,
                                     std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // The keysym that the server maps the event's keycode to now (level 0), as a client that
    // reads the changed keymap sees it.
    KeySym keysymOf(const XEvent& keyEvent) const;
    // The character a key press types as a client reads it: the keysym of its keycode now, on the
    // level its Shift state selects; 0 for a modifier key or a key that types nothing.
    char32_t characterOf(const XEvent& keyPress) const;
    // The characters the key presses among `events` type, in order.
    std::u32string typedText(const std::vector<XEvent>& events) const;
    // Whether the key with this keysym is down in the server now.
    bool isKeyDown(KeySym keysym) const;
    // The whole core keymap, for comparing before and after.
    std::vector<KeySym> keymap() const;

private:
    Display* m_display = nullptr;
    Window m_window = 0;
};

inline TestWindow::TestWindow(const std::string& displayName) {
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

inline TestWindow::~TestWindow() {
    if (m_display != nullptr) XCloseDisplay(m_display);
}

inline std::vector<XEvent> TestWindow::collectUntil(const std::function<bool(const XEvent&)>& isMarker,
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

inline KeySym TestWindow::keysymOf(const XEvent& keyEvent) const {
    int perKeycode = 0;
    KeySym* keysyms = XGetKeyboardMapping(m_display, static_cast<KeyCode>(keyEvent.xkey.keycode), 1, &perKeycode);
    const KeySym keysym = keysyms != nullptr && perKeycode > 0 ? keysyms[0] : NoSymbol;
    if (keysyms != nullptr) XFree(keysyms);
    return keysym;
}

inline char32_t TestWindow::characterOf(const XEvent& keyPress) const {
    int perKeycode = 0;
    KeySym* keysyms = XGetKeyboardMapping(m_display, static_cast<KeyCode>(keyPress.xkey.keycode), 1, &perKeycode);
    KeySym levels[2] = {NoSymbol, NoSymbol};
    for (int level = 0; level < 2 && level < perKeycode; ++level) levels[level] = keysyms[level];
    if (keysyms != nullptr) XFree(keysyms);
    if (levels[1] == NoSymbol) XConvertCase(levels[0], &levels[0], &levels[1]);
    const KeySym keysym = (keyPress.xkey.state & ShiftMask) != 0 ? levels[1] : levels[0];
    if (keysym == NoSymbol || IsModifierKey(keysym)) return 0;
    if (keysym == XK_Return) return U'\n';
    if (keysym == XK_Tab) return U'\t';
    return keysym >= 0x01000000 ? static_cast<char32_t>(keysym & 0xFFFFFF) : static_cast<char32_t>(keysym);
}

inline std::u32string TestWindow::typedText(const std::vector<XEvent>& events) const {
    std::u32string typed;
    for (const XEvent& event : events) {
        if (event.type != KeyPress) continue;
        if (const char32_t character = characterOf(event)) typed.push_back(character);
    }
    return typed;
}

inline bool TestWindow::isKeyDown(KeySym keysym) const {
    char keys[32];
    XQueryKeymap(m_display, keys);
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

inline std::vector<KeySym> TestWindow::keymap() const {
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

}  // namespace ravu::testing
