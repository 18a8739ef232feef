#include "app/HostBackends.h"

#include <QDBusConnection>

namespace ravu {

namespace {

std::unique_ptr<platform::PortalDesktop> portalDesktopFor(const platform::HostDesktop& desktop,
                                                          PreferencesStore& preferences) {
    if (desktop.backend != platform::DesktopBackend::portal) return nullptr;
    return std::make_unique<platform::PortalDesktop>(QDBusConnection::sessionBus(), preferences);
}

platform::HostDesktop withPortal(platform::HostDesktop desktop, platform::PortalDesktop* portal) {
    desktop.portal = portal;
    return desktop;
}

}  // namespace

HostBackends::HostBackends(PreferencesStore& preferences, platform::HostDesktop chosen)
    : portalDesktop(portalDesktopFor(chosen, preferences)),
      desktop(withPortal(std::move(chosen), portalDesktop.get())),
      events(platform::makeEventSink(desktop)),
      displays(platform::makeDisplayList(desktop)),
      userActivity(platform::makeUserActivity(desktop)),
      clipboard(platform::makeClipboard(desktop)),
      workspace(platform::makeWorkspace(desktop)),
      access(platform::makeAccessProbe(desktop)),
      displaySnapshot(*displays),
      screenCapture(platform::makeScreenCaptureSystem(displaySnapshot, desktop)),
      screenshots(platform::makeScreenshotTool(*clipboard, *screenCapture, desktop)) {}

InputInjector::Backends HostBackends::injector() {
    return {*events, *displays, *userActivity, clock, *clipboard, *screenshots, *workspace, *systemPreferences};
}

ScreenStreamerFactory HostBackends::screenStreamers() {
    return [this](ScreenStreamer::FrameCallback onFrame, ScreenStreamer::StatusCallback onStatus) {
        return std::make_unique<ScreenStreamer>(std::move(onFrame), std::move(onStatus), *screenCapture);
    };
}

}  // namespace ravu
