#include "platform/workspace/PortalAccessProbe.h"

namespace ravu::platform {

PortalAccessProbe::PortalAccessProbe(RemoteDesktopPortal& portal) : m_portal(portal) {}

PortalAccessProbe::~PortalAccessProbe() { QObject::disconnect(m_connection); }

HostAccess PortalAccessProbe::probe() {
    const PortalGrant grant = m_portal.grant();
    return {.inputInjection = grant.controlsInput(), .screenCapture = grant.sharesScreen()};
}

void PortalAccessProbe::requestAccess(AccessRequest request) {
    m_portal.ask(request == AccessRequest::byUser ? RemoteDesktopPortal::Ask::alsoWhenIncomplete
                                                  : RemoteDesktopPortal::Ask::unlessStarted);
}

void PortalAccessProbe::watch(std::function<void()> changed) {
    QObject::disconnect(m_connection);
    if (changed) m_connection = QObject::connect(&m_portal, &RemoteDesktopPortal::grantChanged, &m_portal, changed);
}

}  // namespace ravu::platform
