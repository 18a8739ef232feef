/*
 * patternAt() gives the colour of a screen position, and the rest derives from it: PatternWindow
 * paints it as the window's background and patternLuma() turns it into the brightness to compare
 * with. A change to the pattern therefore reaches both sides. The Display is borrowed and must
 * stay open until the window is destroyed.
 */
#pragma once

// A known picture on a private X server: a full-screen window whose background is a pattern of
// smooth gradients, and the luma (BT.601, video range) that capturing any part of it must give.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ravu::testing {

struct Rgb {
    int r, g, b;
};

// Red steps every 4 columns, green every 3 rows and blue along the diagonal, each wrapping to 0
// after 255. At (1000, 600) this gives 250, 200, 200.
inline Rgb patternAt(int x, int y) { return {(x / 4) % 256, (y / 3) % 256, ((x + y) / 8) % 256}; }

inline double patternLuma(int x, int y) {
    const Rgb c = patternAt(x, y);
    // Black gives 16 and white 235. The result is not rounded: (1000, 600) gives about 200.6, so
    // comparisons need a tolerance.
    return 16 + 219 * (0.299 * c.r + 0.587 * c.g + 0.114 * c.b) / 255;
}

class PatternWindow {
public:
    explicit PatternWindow(Display* display) : m_display(display) {
        const int screen = DefaultScreen(display);
        const int width = DisplayWidth(display, screen);
        const int height = DisplayHeight(display, screen);
        Pixmap background = XCreatePixmap(display, RootWindow(display, screen), width, height, 24);
        XImage* image =
            XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0, nullptr, width, height, 32, 0);
        // Allocated with malloc because XDestroyImage releases the pixel data with free.
        image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgb c = patternAt(x, y);
                XPutPixel(image, x, y, (unsigned long)(c.r << 16 | c.g << 8 | c.b));
            }
        }
        GC gc = XCreateGC(display, background, 0, nullptr);
        XPutImage(display, background, gc, image, 0, 0, 0, 0, width, height);
        XFreeGC(display, gc);
        XDestroyImage(image);

        XSetWindowAttributes attributes{};
        // Keeps a window manager from moving or framing the window, which would shift the pattern.
        attributes.override_redirect = True;
        attributes.background_pixmap = background;
        attributes.event_mask = StructureNotifyMask;
        m_window =
            XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 24, InputOutput,
                          DefaultVisual(display, screen), CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
        XMapRaised(display, m_window);
        XEvent event;
        // Drawing counts only once the window is mapped; other structure events are dropped on the
        // way.
        do XWindowEvent(display, m_window, StructureNotifyMask, &event);
        while (event.type != MapNotify);
        // The server keeps the background's contents for the window, so the pixmap's own handle
        // can go.
        XFreePixmap(display, background);
        XSync(display, False);
    }

    ~PatternWindow() {
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
    }

private:
    Display* m_display;
    Window m_window;
};

}  // namespace ravu::testing
