#pragma once

#include "companion/input/InputInjector.h"
#include "testing/platform/clipboard/InMemoryClipboard.h"
#include "testing/platform/displays/FixedDisplayList.h"
#include "testing/platform/power/RecordingUserActivity.h"
#include "testing/platform/preferences/InMemorySystemPreferences.h"
#include "testing/platform/screenshot/RecordingScreenshotTool.h"
#include "testing/platform/workspace/RecordingWorkspace.h"

namespace ravu::testing {

// The host facilities an injector drives besides its event sink and clock: one 1920x1080 display
// and in-memory or recording stand-ins for the rest.
struct InjectorStandIns {
    // `otherClipboard`, when given, in place of the in-memory one.
    InputInjector::Backends backendsWith(platform::EventSink& events, InputClock& clock,
                                         platform::Clipboard* otherClipboard = nullptr) {
        return {events,      displays,  userActivity,     clock, otherClipboard ? *otherClipboard : clipboard,
                screenshots, workspace, systemPreferences};
    }

    platform::FixedDisplayList displays{{{0, 0, 1920, 1080}}};
    platform::RecordingUserActivity userActivity;
    platform::InMemoryClipboard clipboard;
    platform::RecordingScreenshotTool screenshots{clipboard};
    platform::RecordingWorkspace workspace;
    platform::InMemorySystemPreferences systemPreferences;
};

}  // namespace ravu::testing
