#pragma once

#include <QDBusConnection>
#include <memory>

#include "platform/capture/DisplaySnapshot.h"
#include "platform/displays/QtDisplayList.h"
#include "platform/events/WaylandKeymap.h"
#include "platform/portal/PointerWhereabouts.h"
#include "platform/portal/PortalDisplays.h"
#include "platform/portal/RemoteDesktopPortal.h"

namespace ravu {
class PreferencesStore;
}

namespace ravu::platform {

// What the facilities of a Wayland desktop share: the one portal session for input and screen,
// the displays it shares in the order every facility counts them, the pointer's believed
// position and the compositor's keymap. Main thread; needs the QGuiApplication.
class PortalDesktop {
public:
    PortalDesktop(QDBusConnection bus, PreferencesStore& preferences);

    RemoteDesktopPortal& portal() { return m_portal; }
    const PortalDisplays& displays() const { return m_displays; }
    PointerWhereabouts& pointer() { return m_pointer; }
    const WaylandKeymap& keymap() const { return m_keymap; }

private:
    QtDisplayList m_screens;
    DisplaySnapshot m_screenSnapshot{m_screens};
    RemoteDesktopPortal m_portal;
    PortalDisplays m_displays;
    PointerWhereabouts m_pointer;
    WaylandKeymap m_keymap;
};

}  // namespace ravu::platform
