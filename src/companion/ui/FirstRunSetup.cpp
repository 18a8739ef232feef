/*
 * Decides from one stored flag and the current access state whether setup opens by itself, and
 * sets that flag once the window appears with access granted.
 */
#include "companion/ui/FirstRunSetup.h"

#include "companion/ui/ShellClock.h"
#include "core/support/PreferencesStore.h"

namespace ravu::ui {

bool FirstRunSetup::shouldOpenAtLaunch(bool accessibilityGranted) const {
    // A flag that was never stored counts as not completed.
    return !(accessibilityGranted && m_preferences.boolValue(kCompletedKey).value_or(false));
}

void FirstRunSetup::openAtLaunchIfNeeded(bool accessibilityGranted, ShellClock& clock, QObject* context,
                                         std::function<void()> open) const {
    if (shouldOpenAtLaunch(accessibilityGranted)) clock.callAfter(kOpenDelay, context, std::move(open));
}

void FirstRunSetup::windowAppeared(bool accessibilityGranted) {
    if (accessibilityGranted) m_preferences.setBool(kCompletedKey, true);
}

}  // namespace ravu::ui
