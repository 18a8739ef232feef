#include "platform/workspace/WaylandWorkspace.h"

#include "platform/Logging.h"

namespace ravu::platform {

void WaylandWorkspace::showAllWindows() { qCInfo(lcInput, "showing every window has no counterpart on Wayland"); }

void WaylandWorkspace::showApplicationWindows() {
    qCInfo(lcInput, "showing the application's windows has no counterpart on Wayland");
}

void WaylandWorkspace::toggleShowDesktop() { qCInfo(lcInput, "showing the desktop has no counterpart on Wayland"); }

void WaylandWorkspace::openApplicationLauncher() {
    qCInfo(lcInput, "the application launcher has no counterpart on Wayland");
}

std::optional<std::string> WaylandWorkspace::frontmostApplicationName() {
    if (!m_saidNoContext) {
        qCInfo(lcDictation, "dictation context: Wayland tells no client the active window; the context stays empty");
    }
    m_saidNoContext = true;
    return std::nullopt;
}

}  // namespace ravu::platform
