#pragma once

#include "core/protocol/MacControlSettings.h"

namespace ravu::platform {
class SystemPreferences;
}

namespace ravu::MacTrackpadPreferences {

// Copies the desktop's own trackpad preferences into `settings`: natural scrolling from the
// global domain, the rest from the built-in trackpad's domain, or from the Bluetooth trackpad's
// when the built-in one is empty. A key that is missing or of an unreadable form leaves its field
// as it was; no other field is touched. Reads synchronously on the caller's thread.
void applySystemDefaults(MacControlSettings& settings, const platform::SystemPreferences& preferences);

}  // namespace ravu::MacTrackpadPreferences
