#pragma once

#include <QByteArray>
#include <string>

#include "platform/HostDesktop.h"

namespace ravu {

// What the process environment says about the desktop session.
struct DesktopEnvironment {
    std::string sessionType;     // XDG_SESSION_TYPE
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string display;         // DISPLAY
    std::string forced;          // RAVU_DESKTOP_BACKEND: "x11" or "wayland"

    static DesktopEnvironment ofProcess();
};

// The desktop backend and why: RAVU_DESKTOP_BACKEND when it names one, else Wayland's portal on
// a Wayland session (XDG_SESSION_TYPE=wayland, or WAYLAND_DISPLAY without DISPLAY; Xwayland's
// DISPLAY beside a Wayland session does not make it X11), else X11.
platform::HostDesktop chooseDesktop(const DesktopEnvironment& environment);

// The Qt platform plugins to try in order for that backend, ending with offscreen, so that a
// missing or failing plugin leaves the companion running without windows instead of aborting.
QByteArray qtPlatformsFor(const platform::HostDesktop& desktop, const DesktopEnvironment& environment);

}  // namespace ravu
