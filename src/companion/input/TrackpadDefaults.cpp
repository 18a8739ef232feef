#include "companion/input/TrackpadDefaults.h"

#include <optional>

#include "platform/preferences/SystemPreferences.h"

namespace ravu::TrackpadDefaults {

namespace {

template <class Field>
void assignIfPresent(Field& field, const std::optional<Field>& value) {
    if (value) field = *value;
}

}  // namespace

void applySystemDefaults(ControlSettings& settings, const platform::SystemPreferences& preferences) {
    const platform::TrackpadPreferences trackpad = preferences.trackpad();
    assignIfPresent(settings.naturalScrolling, trackpad.naturalScrolling);
    assignIfPresent(settings.tapToClickEnabled, trackpad.tapToClickEnabled);
    assignIfPresent(settings.twoFingerRightClickEnabled, trackpad.twoFingerRightClickEnabled);
    assignIfPresent(settings.scrollMomentumEnabled, trackpad.scrollMomentumEnabled);
    assignIfPresent(settings.pinchToZoomEnabled, trackpad.pinchToZoomEnabled);
    assignIfPresent(settings.threeFingerVertSwipe, trackpad.threeFingerVertSwipe);
    assignIfPresent(settings.fourFingerVertSwipe, trackpad.fourFingerVertSwipe);
    assignIfPresent(settings.threeFingerHorizSwipe, trackpad.threeFingerHorizSwipe);
    assignIfPresent(settings.fourFingerHorizSwipe, trackpad.fourFingerHorizSwipe);
}

}  // namespace ravu::TrackpadDefaults
