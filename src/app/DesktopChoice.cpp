#include "app/DesktopChoice.h"

#include <QString>
#include <QtGlobal>

namespace ravu {

namespace {

std::string variable(const char* name) { return qEnvironmentVariable(name).toStdString(); }

}  // namespace

DesktopEnvironment DesktopEnvironment::ofProcess() {
    return {variable("XDG_SESSION_TYPE"), variable("WAYLAND_DISPLAY"), variable("DISPLAY"),
            variable("RAVU_DESKTOP_BACKEND")};
}

platform::HostDesktop chooseDesktop(const DesktopEnvironment& environment) {
    using platform::DesktopBackend;
    std::string ignored;
    if (environment.forced == "x11") return {DesktopBackend::x11, "RAVU_DESKTOP_BACKEND is x11"};
    if (environment.forced == "wayland") return {DesktopBackend::portal, "RAVU_DESKTOP_BACKEND is wayland"};
    if (!environment.forced.empty()) {
        ignored = "; RAVU_DESKTOP_BACKEND=" + environment.forced + " names no backend (x11, wayland)";
    }
    if (environment.sessionType == "wayland") {
        const char* xwayland = environment.display.empty() ? "" : ", DISPLAY is Xwayland's";
        return {DesktopBackend::portal, std::string("XDG_SESSION_TYPE is wayland") + xwayland + ignored};
    }
    if (environment.sessionType == "x11") return {DesktopBackend::x11, "XDG_SESSION_TYPE is x11" + ignored};
    if (!environment.waylandDisplay.empty() && environment.display.empty()) {
        return {DesktopBackend::portal, "WAYLAND_DISPLAY is set and DISPLAY is not" + ignored};
    }
    if (!environment.display.empty()) return {DesktopBackend::x11, "DISPLAY is set" + ignored};
    return {DesktopBackend::x11, "no display is set" + ignored};
}

QByteArray qtPlatformsFor(const platform::HostDesktop& desktop, const DesktopEnvironment& environment) {
    QByteArray platforms;
    if (desktop.backend == platform::DesktopBackend::portal && !environment.waylandDisplay.empty()) {
        platforms += "wayland;";
    }
    if (!environment.display.empty()) platforms += "xcb;";
    return platforms + "offscreen";
}

}  // namespace ravu
