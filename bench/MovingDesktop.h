#pragma once

// The desktop the screen benchmarks capture: on the X display $DISPLAY names, the desktop
// pictures' background full screen and their 600x400 window moving over it 30 times a second (or
// standing still), drawn by a process of its own (this program again, started with kAnimateFlag or
// kStillFlag), so that the drawing costs the measured process nothing.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcesses.h"
#include "DesktopPictures.h"

namespace ravu::bench {

constexpr char kAnimateFlag[] = "--animate-desktop";
constexpr char kStillFlag[] = "--still-desktop";

// True in the process that is to draw the desktop: its main() then calls animateDesktop().
inline bool isDesktopAnimation(int argc, char** argv) {
    return argc == 2 && (std::strcmp(argv[1], kAnimateFlag) == 0 || std::strcmp(argv[1], kStillFlag) == 0);
}

inline Pixmap pixmapOf(Display* display, const std::vector<std::uint8_t>& bgrx, int width, int height) {
    const int screen = DefaultScreen(display);
    Pixmap pixmap = XCreatePixmap(display, RootWindow(display, screen), width, height, 24);
    XImage* image =
        XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                     const_cast<char*>(reinterpret_cast<const char*>(bgrx.data())), width, height, 32, width * 4);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, width, height);
    XFreeGC(display, gc);
    image->data = nullptr;  // the pixels are not the image's to free
    XDestroyImage(image);
    return pixmap;
}

inline Window windowWith(Display* display, Window parent, Pixmap background, int x, int y, int width, int height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = background;
    const Window window =
        XCreateWindow(display, parent, x, y, width, height, 0, 24, InputOutput,
                      DefaultVisual(display, DefaultScreen(display)), CWOverrideRedirect | CWBackPixmap, &attributes);
    XMapRaised(display, window);
    return window;
}

// The desktop both sides capture, in a process of its own: a full-screen background and a
// 600x400 window moving 30 times a second, unless started still. Tells its parent once it shows,
// through stdout.
[[noreturn]] inline void animateDesktop(const char* flag) {
    const bool moves = std::strcmp(flag, kStillFlag) != 0;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    Display* display = XOpenDisplay(nullptr);
    if (!display) std::_Exit(1);
    const Window root = DefaultRootWindow(display);
    const Window desktop =
        windowWith(display, root, pixmapOf(display, desktopBackground(), kDesktopWidth, kDesktopHeight), 0, 0,
                   kDesktopWidth, kDesktopHeight);
    std::vector<std::uint8_t> pattern(600 * 400 * 4);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 600; ++x) movingWindowPixel(&pattern[(static_cast<std::size_t>(y) * 600 + x) * 4], x, y);
    }
    const Window moving = windowWith(display, desktop, pixmapOf(display, pattern, 600, 400), 200, 300, 600, 400);
    XSync(display, False);
    if (::write(STDOUT_FILENO, "1", 1) != 1) std::_Exit(1);
    if (!moves) {
        for (;;) ::pause();
    }
    int x = 200, y = 300, dx = 20, dy = 6;
    for (;;) {
        if (x + dx < 0 || x + dx + 600 > kDesktopWidth) dx = -dx;
        if (y + dy < 0 || y + dy + 400 > kDesktopHeight) dy = -dy;
        x += dx;
        y += dy;
        XMoveWindow(display, moving, x, y);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
}

// The animating process for the length of one benchmark.
class MovingDesktop {
public:
    explicit MovingDesktop(bool moves = true) {
        int ends[2];
        if (::pipe(ends) != 0) return;
        m_pid = spawn({"/proc/self/exe", moves ? kAnimateFlag : kStillFlag}, ends[1]);
        ::close(ends[1]);
        char shown = 0;
        m_shown = m_pid > 0 && ::read(ends[0], &shown, 1) == 1;
        ::close(ends[0]);
    }
    ~MovingDesktop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    bool shown() const { return m_shown; }

private:
    pid_t m_pid = -1;
    bool m_shown = false;
};

}  // namespace ravu::bench
