/*
 * Table tests for two linked decisions: which desktop backend a session gets, with the reason in
 * words, and which Qt platform plugins are tried in what order. Both start from the same four
 * environment values, and the second also takes the result of the first.
 */
#include <gtest/gtest.h>

#include "app/DesktopChoice.h"

namespace ravu {
namespace {

using platform::DesktopBackend;

TEST(DesktopChoice, WaylandSessionsUseThePortalWhateverXwaylandSets) {
    struct Case {
        DesktopEnvironment environment;
        DesktopBackend backend;
        std::string reason;
    };
    // The values are session type, WAYLAND_DISPLAY, DISPLAY and RAVU_DESKTOP_BACKEND. A valid
    // override wins, then a session type of wayland or x11, then the displays that are set. An
    // unknown override such as "mir" changes nothing but adds a note to the reason.
    const Case cases[] = {
        {{"wayland", "wayland-0", "", ""}, DesktopBackend::portal, "XDG_SESSION_TYPE is wayland"},
        {{"wayland", "wayland-0", ":0", ""},
         DesktopBackend::portal,
         "XDG_SESSION_TYPE is wayland, DISPLAY is Xwayland's"},
        {{"x11", "", ":0", ""}, DesktopBackend::x11, "XDG_SESSION_TYPE is x11"},
        {{"", "wayland-0", "", ""}, DesktopBackend::portal, "WAYLAND_DISPLAY is set and DISPLAY is not"},
        {{"", "wayland-0", ":1", ""}, DesktopBackend::x11, "DISPLAY is set"},
        {{"tty", "", "", ""}, DesktopBackend::x11, "no display is set"},
        {{"wayland", "wayland-0", ":0", "x11"}, DesktopBackend::x11, "RAVU_DESKTOP_BACKEND is x11"},
        {{"x11", "", ":0", "wayland"}, DesktopBackend::portal, "RAVU_DESKTOP_BACKEND is wayland"},
        {{"x11", "", ":0", "mir"},
         DesktopBackend::x11,
         "XDG_SESSION_TYPE is x11; RAVU_DESKTOP_BACKEND=mir names no backend (x11, wayland)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const platform::HostDesktop desktop = chooseDesktop(c.environment);
        EXPECT_EQ(desktop.backend, c.backend);
        EXPECT_EQ(desktop.reason, c.reason);
        // The choice only names a backend; the portal pointer stays null even where the portal
        // wins.
        EXPECT_EQ(desktop.portal, nullptr);
    }
}

// A missing or failing plugin falls through to the next; offscreen is always last.
TEST(DesktopChoice, QtTriesTheSessionsOwnPlatformFirstAndEndsOffscreen) {
    struct Case {
        DesktopEnvironment environment;
        QByteArray platforms;
    };
    // DISPLAY adds xcb as a fallback in a Wayland session, while an x11 override drops wayland
    // although WAYLAND_DISPLAY is set. With no display, offscreen stands alone.
    const Case cases[] = {
        {{"wayland", "wayland-0", "", ""}, "wayland;offscreen"},
        {{"wayland", "wayland-0", ":0", ""}, "wayland;xcb;offscreen"},
        {{"x11", "", ":0", ""}, "xcb;offscreen"},
        {{"wayland", "wayland-0", ":0", "x11"}, "xcb;offscreen"},
        {{"", "", "", ""}, "offscreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platforms.toStdString());
        EXPECT_EQ(qtPlatformsFor(chooseDesktop(c.environment), c.environment), c.platforms);
    }
}

}  // namespace
}  // namespace ravu
