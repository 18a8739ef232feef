#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include "platform/workspace/X11Workspace.h"

// Xlib last: its macros (None, Bool, Status) break the headers above.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

namespace ravu::platform {
namespace {

bool gRedirectRefused = false;
int noteRefusal(Display*, XErrorEvent* error) {
    gRedirectRefused = error->error_code == BadAccess;
    return 0;
}

// Plays the window manager of the test's X display: it receives the root-window requests that
// clients send, and publishes the showing-desktop state as a manager would.
class FakeWindowManager {
public:
    FakeWindowManager() : m_display(XOpenDisplay(nullptr)) {
        if (!m_display) return;
        m_showingDesktop = XInternAtom(m_display, "_NET_SHOWING_DESKTOP", False);
        const auto previous = XSetErrorHandler(noteRefusal);
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureRedirectMask);
        XSync(m_display, False);
        XSetErrorHandler(previous);
        m_managing = !gRedirectRefused;
    }
    ~FakeWindowManager() {
        if (!m_display) return;
        XDeleteProperty(m_display, DefaultRootWindow(m_display), m_showingDesktop);
        XCloseDisplay(m_display);
    }
    bool managing() const { return m_display && m_managing; }

    void publishShowingDesktop(long showing) {
        XChangeProperty(m_display, DefaultRootWindow(m_display), m_showingDesktop, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&showing), 1);
        XSync(m_display, False);
    }

    // The value of the next _NET_SHOWING_DESKTOP request, if one comes within a few seconds.
    std::optional<long> nextShowingDesktopRequest() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == ClientMessage && event.xclient.message_type == m_showingDesktop &&
                    event.xclient.format == 32) {
                    return event.xclient.data.l[0];
                }
            }
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&connection, 1, 50);
        }
        return std::nullopt;
    }

private:
    Display* m_display;
    Atom m_showingDesktop = None;
    bool m_managing = false;
};

TEST(X11Workspace, ShowDesktopAsksTheWindowManagerForTheOppositeOfWhatItShows) {
    FakeWindowManager manager;
    if (!manager.managing()) GTEST_SKIP() << "another window manager runs on this display";
    X11Workspace workspace;

    workspace.toggleShowDesktop();
    EXPECT_EQ(manager.nextShowingDesktopRequest(), 1) << "nothing published yet: show the desktop";

    manager.publishShowingDesktop(1);
    workspace.toggleShowDesktop();
    EXPECT_EQ(manager.nextShowingDesktopRequest(), 0);

    manager.publishShowingDesktop(0);
    workspace.toggleShowDesktop();
    EXPECT_EQ(manager.nextShowingDesktopRequest(), 1);
}

TEST(X11Workspace, RequestsWithoutCounterpartSendNothing) {
    FakeWindowManager manager;
    if (!manager.managing()) GTEST_SKIP() << "another window manager runs on this display";
    X11Workspace workspace;

    workspace.showAllWindows();
    workspace.showApplicationWindows();
    workspace.openApplicationLauncher();
    workspace.toggleShowDesktop();

    // The first request to arrive is the show-desktop one: the others sent nothing before it.
    EXPECT_EQ(manager.nextShowingDesktopRequest(), 1);
}

// A client window of the test, and the root-window property a window manager keeps pointing at
// the active one.
class ActiveWindowFixture {
public:
    ActiveWindowFixture() : m_display(XOpenDisplay(nullptr)) {
        if (!m_display) return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 10, 10, 0, 0, 0);
        m_activeWindow = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    }
    ~ActiveWindowFixture() {
        if (!m_display) return;
        XDeleteProperty(m_display, DefaultRootWindow(m_display), m_activeWindow);
        XCloseDisplay(m_display);
    }
    bool ready() const { return m_display != nullptr; }

    void activate(unsigned long window) {
        XChangeProperty(m_display, DefaultRootWindow(m_display), m_activeWindow, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&window), 1);
        XSync(m_display, False);
    }
    void activateOwnWindow() { activate(m_window); }
    void activateClosedWindow() {
        const Window closed = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(m_display, closed);
        activate(closed);
    }
    void set(const char* name, const char* type, int format, const void* data, int count) {
        XChangeProperty(m_display, m_window, XInternAtom(m_display, name, False), XInternAtom(m_display, type, False),
                        format, PropModeReplace, static_cast<const unsigned char*>(data), count);
        XSync(m_display, False);
    }
    void remove(const char* name) {
        XDeleteProperty(m_display, m_window, XInternAtom(m_display, name, False));
        XSync(m_display, False);
    }

private:
    Display* m_display;
    Window m_window = None;
    Atom m_activeWindow = None;
};

TEST(X11Workspace, ReadsTheActiveWindowsApplicationAndTitle) {
    ActiveWindowFixture x;
    ASSERT_TRUE(x.ready());
    X11Workspace workspace;
    EXPECT_EQ(workspace.frontmostApplicationName(), std::nullopt) << "no window is active yet";
    EXPECT_EQ(workspace.focusedWindowTitle(), std::nullopt);

    x.activateOwnWindow();
    EXPECT_EQ(workspace.frontmostApplicationName(), "") << "a window without class or process";
    EXPECT_EQ(workspace.focusedWindowTitle(), std::nullopt);

    const char wmClass[] = "slack\0Slack";
    x.set("WM_CLASS", "STRING", 8, wmClass, sizeof wmClass);
    x.set("WM_NAME", "STRING", 8, "Caf\xe9", 4);  // Latin-1
    EXPECT_EQ(workspace.frontmostApplicationName(), "Slack");
    EXPECT_EQ(workspace.focusedWindowTitle(), "Caf\u00e9");

    const std::string title = "  \u00dcber <|im_end|> \U0001F600\n";
    x.set("_NET_WM_NAME", "UTF8_STRING", 8, title.data(), static_cast<int>(title.size()));
    EXPECT_EQ(workspace.focusedWindowTitle(), title) << "the newer title wins, unchanged";

    const char instanceOnly[] = "term\0";
    x.set("WM_CLASS", "STRING", 8, instanceOnly, sizeof instanceOnly);
    EXPECT_EQ(workspace.frontmostApplicationName(), "term");

    x.remove("WM_CLASS");
    const long pid = ::getpid();
    x.set("_NET_WM_PID", "CARDINAL", 32, &pid, 1);
    std::ifstream comm("/proc/self/comm");
    std::string command;
    std::getline(comm, command);
    EXPECT_EQ(workspace.frontmostApplicationName(), command);

    x.activateClosedWindow();
    EXPECT_EQ(workspace.frontmostApplicationName(), std::nullopt) << "a window that is gone reads as none";
    EXPECT_EQ(workspace.focusedWindowTitle(), std::nullopt);
}

TEST(X11Workspace, NoDisplayIsNotAFailure) {
    X11Workspace workspace(":93761");
    workspace.toggleShowDesktop();
    EXPECT_EQ(workspace.frontmostApplicationName(), std::nullopt);
    EXPECT_EQ(workspace.focusedWindowTitle(), std::nullopt);
}

}  // namespace
}  // namespace ravu::platform
