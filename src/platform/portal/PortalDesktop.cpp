#include "platform/portal/PortalDesktop.h"

namespace ravu::platform {

PortalDesktop::PortalDesktop(QDBusConnection bus, PreferencesStore& preferences)
    : m_portal(std::move(bus), preferences),
      m_displays([this] { return m_portal.grant().streams; }, [this] { return m_screenSnapshot.displays(); }) {}

}  // namespace ravu::platform
