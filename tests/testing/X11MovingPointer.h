#pragma once

// Include after gtest and Qt: the X11 headers' macros (None, Bool, Status) break theirs.

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace ravu::testing {

// Keeps a screen changing, as a screen being watched does, at next to no cost to what it shows:
// the pointer steps to and fro by a pixel in the bottom-right corner, where the cursor is almost
// all off the screen, and a capture that draws the cursor in sees a new picture each time.
class X11MovingPointer {
public:
    explicit X11MovingPointer(const std::string& display)
        : m_display(XOpenDisplay(display.c_str())), m_thread([this] { run(); }) {}
    ~X11MovingPointer() {
        m_running = false;
        m_thread.join();
        if (m_display != nullptr) XCloseDisplay(m_display);
    }
    X11MovingPointer(const X11MovingPointer&) = delete;
    X11MovingPointer& operator=(const X11MovingPointer&) = delete;

private:
    void run() {
        if (m_display == nullptr) return;
        const int width = DisplayWidth(m_display, DefaultScreen(m_display));
        const int height = DisplayHeight(m_display, DefaultScreen(m_display));
        for (int step = 0; m_running; ++step) {
            const int back = step % 2;
            XWarpPointer(m_display, 0, DefaultRootWindow(m_display), 0, 0, 0, 0, width - 1 - back, height - 1 - back);
            XSync(m_display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    Display* m_display;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

}  // namespace ravu::testing
