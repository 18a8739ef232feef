#include "companion/ui/FirstRunSetup.h"

#include "core/support/PreferencesStore.h"

namespace ravu::ui {

bool FirstRunSetup::shouldOpenAtLaunch(bool accessibilityGranted) const {
    return !(accessibilityGranted && m_preferences.boolValue(kCompletedKey).value_or(false));
}

void FirstRunSetup::windowAppeared(bool accessibilityGranted) {
    if (accessibilityGranted) m_preferences.setBool(kCompletedKey, true);
}

}  // namespace ravu::ui
