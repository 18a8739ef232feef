#pragma once

#include <memory>

#include "companion/input/InputClock.h"
#include "companion/input/InputInjector.h"
#include "companion/server/ScreenRelay.h"
#include "platform/HostDesktop.h"
#include "platform/capture/ScreenCaptureFactory.h"
#include "platform/discovery/ServiceAdvertiser.h"
#include "platform/portal/PortalDesktop.h"
#include "platform/power/PowerSource.h"
#include "platform/power/SleepInhibitor.h"
#include "platform/session/LoginItem.h"
#include "platform/workspace/AccessProbe.h"

namespace ravu {

// The desktop's real facilities, one of each for the process, of the backend chosen at start
// (X11, or the desktop portal on Wayland). Needs the application object.
struct HostBackends {
    HostBackends(PreferencesStore& preferences, platform::HostDesktop desktop);

    InputInjector::Backends injector();
    // Streamers of this desktop's screens, on the hardware encoder when there is one.
    ScreenStreamerFactory screenStreamers();

    // First: the Wayland facilities share it.
    std::unique_ptr<platform::PortalDesktop> portalDesktop;
    platform::HostDesktop desktop;
    std::unique_ptr<platform::EventSink> events;
    std::unique_ptr<platform::DisplayList> displays;
    std::unique_ptr<platform::UserActivity> userActivity;
    SystemInputClock clock;
    std::unique_ptr<platform::Clipboard> clipboard;
    std::unique_ptr<platform::Workspace> workspace;
    std::unique_ptr<platform::SystemPreferences> systemPreferences = platform::makeSystemPreferences();
    std::unique_ptr<platform::AccessProbe> access;
    std::unique_ptr<platform::LoginItem> loginItem = platform::makeLoginItem();
    std::unique_ptr<platform::ServiceAdvertiser> advertiser = platform::makeServiceAdvertiser();
    platform::DisplaySnapshot displaySnapshot;
    std::unique_ptr<platform::ScreenCaptureSystem> screenCapture;
    std::unique_ptr<platform::ScreenshotTool> screenshots;
    std::unique_ptr<platform::SleepInhibitor> sleepInhibitor = platform::makeSleepInhibitor();
    std::unique_ptr<platform::PowerSource> powerSource = platform::makePowerSource();
};

}  // namespace ravu
