#pragma once

#include <memory>
#include <optional>

#include "core/protocol/ControlSettings.h"

namespace ravu::platform {

// The desktop's own touchpad settings, named after the settings fields they fill. Each is absent
// when the desktop has no such setting or holds it in a form that says nothing.
struct TrackpadPreferences {
    std::optional<bool> naturalScrolling{};
    std::optional<bool> tapToClickEnabled{};
    std::optional<bool> twoFingerRightClickEnabled{};
    std::optional<bool> scrollMomentumEnabled{};
    std::optional<bool> pinchToZoomEnabled{};
    std::optional<RavuSwipeVertMapping> threeFingerVertSwipe{};
    std::optional<RavuSwipeVertMapping> fourFingerVertSwipe{};
    std::optional<RavuSwipeHorizMapping> threeFingerHorizSwipe{};
    std::optional<RavuSwipeHorizMapping> fourFingerHorizSwipe{};
    friend bool operator==(const TrackpadPreferences&, const TrackpadPreferences&) = default;
};

// The desktop keyboard shortcuts that open a window overview: of all windows (Control-Up) and of
// the front application's windows (Control-Down).
enum class OverviewShortcut { allWindows, applicationWindows };

// The desktop's own input preferences. A backend reports only what its desktop really says.
class SystemPreferences {
public:
    virtual ~SystemPreferences() = default;

    virtual TrackpadPreferences trackpad() const = 0;
    // Whether the shortcut is switched on; absent when the desktop does not say.
    virtual std::optional<bool> overviewShortcutEnabled(OverviewShortcut shortcut) const = 0;
};

// The desktop's touchpad settings through GSettings.
std::unique_ptr<SystemPreferences> makeSystemPreferences();

}  // namespace ravu::platform
