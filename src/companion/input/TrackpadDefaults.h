#pragma once

#include "core/protocol/ControlSettings.h"

namespace ravu::platform {
class SystemPreferences;
}

namespace ravu::TrackpadDefaults {

// Copies the desktop's own trackpad preferences into `settings`. A preference the desktop does
// not state leaves its field as it was; no other field is touched. Reads synchronously on the
// caller's thread.
void applySystemDefaults(ControlSettings& settings, const platform::SystemPreferences& preferences);

}  // namespace ravu::TrackpadDefaults
