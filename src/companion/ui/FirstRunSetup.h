#pragma once

#include <string_view>

namespace ravu {
class PreferencesStore;
}

namespace ravu::ui {

// Whether the setup window opens by itself at launch: until setup has been seen once with input
// access granted, and again whenever that access is missing. Main thread.
class FirstRunSetup {
public:
    static constexpr std::string_view kCompletedKey = "ravu.hasCompletedMacSetup.v1";

    explicit FirstRunSetup(PreferencesStore& preferences) : m_preferences(preferences) {}

    bool shouldOpenAtLaunch(bool accessibilityGranted) const;
    // The window's content came on screen: with access granted, setup counts as done for good.
    void windowAppeared(bool accessibilityGranted);

private:
    PreferencesStore& m_preferences;
};

}  // namespace ravu::ui
