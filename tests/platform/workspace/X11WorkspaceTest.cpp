#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <optional>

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

TEST(X11Workspace, NoDisplayIsNotAFailure) {
    X11Workspace workspace(":93761");
    workspace.toggleShowDesktop();
}

}  // namespace
}  // namespace ravu::platform
