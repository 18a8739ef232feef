#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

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
    // Whether the key with this keysym is down in the server now.
    bool isKeyDown(KeySym keysym) const;
    // The whole core keymap, for comparing before and after.
    std::vector<KeySym> keymap() const;

private:
    Display* m_display = nullptr;
    Window m_window = 0;
};
