#pragma once

#include <memory>

#include "companion/input/InputClock.h"
#include "companion/input/InputInjector.h"
#include "companion/server/ScreenRelay.h"
#include "platform/capture/ScreenCaptureFactory.h"
#include "platform/discovery/ServiceAdvertiser.h"
#include "platform/power/PowerSource.h"
#include "platform/power/SleepInhibitor.h"
#include "platform/session/LoginItem.h"
#include "platform/workspace/AccessProbe.h"

namespace ravu {

// The desktop's real facilities, one of each for the process. Needs the application object.
struct HostBackends {
    HostBackends();

    InputInjector::Backends injector();
    // Streamers of this desktop's screens, on the hardware encoder when there is one.
    ScreenStreamerFactory screenStreamers();

    std::unique_ptr<platform::EventSink> events = platform::makeEventSink();
    std::unique_ptr<platform::DisplayList> displays = platform::makeDisplayList();
    std::unique_ptr<platform::UserActivity> userActivity = platform::makeUserActivity();
    SystemInputClock clock;
    std::unique_ptr<platform::Clipboard> clipboard = platform::makeClipboard();
    std::unique_ptr<platform::ScreenshotTool> screenshots;
    std::unique_ptr<platform::Workspace> workspace = platform::makeWorkspace();
    std::unique_ptr<platform::SystemPreferences> systemPreferences = platform::makeSystemPreferences();
    std::unique_ptr<platform::AccessProbe> access = platform::makeAccessProbe();
    std::unique_ptr<platform::LoginItem> loginItem = platform::makeLoginItem();
    std::unique_ptr<platform::ServiceAdvertiser> advertiser = platform::makeServiceAdvertiser();
    platform::DisplaySnapshot displaySnapshot{*displays};
    std::unique_ptr<platform::ScreenCaptureSystem> screenCapture = platform::makeScreenCaptureSystem(displaySnapshot);
    std::unique_ptr<platform::SleepInhibitor> sleepInhibitor = platform::makeSleepInhibitor();
    std::unique_ptr<platform::PowerSource> powerSource = platform::makePowerSource();
};

}  // namespace ravu
