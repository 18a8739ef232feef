#pragma once

#include <chrono>
#include <functional>
#include <string_view>

class QObject;

namespace ravu {
class PreferencesStore;
}

namespace ravu::ui {
class ShellClock;

// Whether the setup window opens by itself at launch: until setup has been seen once with input
// access granted, and again whenever that access is missing. Main thread.
class FirstRunSetup {
public:
    static constexpr std::string_view kCompletedKey = "ravu.hasCompletedMacSetup.v1";

    explicit FirstRunSetup(PreferencesStore& preferences) : m_preferences(preferences) {}

    static constexpr std::chrono::milliseconds kOpenDelay{350};

    bool shouldOpenAtLaunch(bool accessibilityGranted) const;
    // When the window should open at launch, runs `open` after the delay (unless `context` is gone).
    void openAtLaunchIfNeeded(bool accessibilityGranted, ShellClock& clock, QObject* context,
                              std::function<void()> open) const;
    // The window's content came on screen: with access granted, setup counts as done for good.
    void windowAppeared(bool accessibilityGranted);

private:
    PreferencesStore& m_preferences;
};

}  // namespace ravu::ui
