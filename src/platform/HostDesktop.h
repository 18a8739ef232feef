#pragma once

#include <string>

namespace ravu::platform {

class PortalDesktop;

// Which desktop facilities the companion drives, chosen once at start: X11's own (XTEST, the
// root window, EWMH), or, on a Wayland session, the desktop portal's remote desktop session.
enum class DesktopBackend { x11, portal };

struct HostDesktop {
    DesktopBackend backend = DesktopBackend::x11;
    std::string reason;               // for the log: why this backend
    PortalDesktop* portal = nullptr;  // set with the portal backend
};

}  // namespace ravu::platform
