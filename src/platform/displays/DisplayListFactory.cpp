#include "platform/HostDesktop.h"
#include "platform/displays/PortalDisplayList.h"
#include "platform/displays/QtDisplayList.h"
#include "platform/portal/PortalDesktop.h"

namespace ravu::platform {

std::unique_ptr<DisplayList> makeDisplayList(const HostDesktop& desktop) {
    if (desktop.backend == DesktopBackend::portal && desktop.portal) {
        return std::make_unique<PortalDisplayList>(desktop.portal->displays());
    }
    return std::make_unique<QtDisplayList>();
}

}  // namespace ravu::platform
