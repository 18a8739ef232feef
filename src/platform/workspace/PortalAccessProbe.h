#pragma once

#include "platform/portal/RemoteDesktopPortal.h"
#include "platform/workspace/AccessProbe.h"

namespace ravu::platform {

// On a Wayland desktop both permissions are the user's answer to the portal session's dialog:
// input injection when it allowed the keyboard and the pointer, capture when it shares a screen.
// Asking starts the session (the dialog shows); a change of the answer is told at once.
class PortalAccessProbe final : public AccessProbe {
public:
    explicit PortalAccessProbe(RemoteDesktopPortal& portal);
    ~PortalAccessProbe() override;

    HostAccess probe() override;
    void requestAccess(AccessRequest request) override;
    void watch(std::function<void()> changed) override;

private:
    RemoteDesktopPortal& m_portal;
    QMetaObject::Connection m_connection;
};

}  // namespace ravu::platform
