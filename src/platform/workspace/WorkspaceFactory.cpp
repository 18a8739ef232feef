#include "platform/HostDesktop.h"
#include "platform/portal/PortalDesktop.h"
#include "platform/workspace/PortalAccessProbe.h"
#include "platform/workspace/WaylandWorkspace.h"
#include "platform/workspace/X11AccessProbe.h"
#include "platform/workspace/X11Workspace.h"

namespace ravu::platform {

std::unique_ptr<Workspace> makeWorkspace(const HostDesktop& desktop) {
    if (desktop.backend == DesktopBackend::portal) return std::make_unique<WaylandWorkspace>();
    return std::make_unique<X11Workspace>();
}

std::unique_ptr<AccessProbe> makeAccessProbe(const HostDesktop& desktop) {
    if (desktop.backend == DesktopBackend::portal && desktop.portal) {
        return std::make_unique<PortalAccessProbe>(desktop.portal->portal());
    }
    return std::make_unique<X11AccessProbe>();
}

}  // namespace ravu::platform
