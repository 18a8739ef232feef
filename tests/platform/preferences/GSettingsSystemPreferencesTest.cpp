#include <gtest/gtest.h>

#include <filesystem>

#include "platform/preferences/GSettingsSystemPreferences.h"
#include "testing/CompiledSchemas.h"

namespace ravu::platform {
namespace {

namespace fs = std::filesystem;

using ravu::testing::CompiledSchemas;
using ravu::testing::TouchpadSettingsWriter;

TEST(GSettingsSystemPreferences, ReadsTheSchemaDefaultsWhenNothingWasSet) {
    const CompiledSchemas schemas("touchpad");
    TouchpadSettingsWriter writer(schemas.directory());
    const GSettingsSystemPreferences preferences(schemas.directory());

    EXPECT_EQ(preferences.trackpad(),
              (TrackpadPreferences{
                  .naturalScrolling = true, .tapToClickEnabled = false, .twoFingerRightClickEnabled = true}));
}

TEST(GSettingsSystemPreferences, ReadsWhatTheUserSet) {
    const CompiledSchemas schemas("touchpad");
    TouchpadSettingsWriter writer(schemas.directory());
    const GSettingsSystemPreferences preferences(schemas.directory());

    writer.setBoolean("natural-scroll", false);
    writer.setBoolean("tap-to-click", true);
    writer.setClickMethod("areas");

    EXPECT_EQ(preferences.trackpad(),
              (TrackpadPreferences{
                  .naturalScrolling = false, .tapToClickEnabled = true, .twoFingerRightClickEnabled = false}));
}

TEST(GSettingsSystemPreferences, ClickMethodMapsToTheTwoFingerClickOnlyWhereItSaysSomething) {
    const CompiledSchemas schemas("touchpad");
    TouchpadSettingsWriter writer(schemas.directory());
    const GSettingsSystemPreferences preferences(schemas.directory());

    const struct {
        const char* nick;
        std::optional<bool> expected;  // the two-finger click
    } cases[] = {{"fingers", true}, {"areas", false}, {"none", false}, {"default", std::nullopt}};
    for (const auto& c : cases) {
        writer.setClickMethod(c.nick);
        const TrackpadPreferences trackpad = preferences.trackpad();
        EXPECT_EQ(trackpad.twoFingerRightClickEnabled, c.expected) << c.nick;
        EXPECT_TRUE(trackpad.tapToClickEnabled.has_value()) << c.nick;
    }
}

// Momentum, pinch, swipes and the overview shortcuts have no desktop setting that means the same.
TEST(GSettingsSystemPreferences, OffersNothingBeyondWhatTheDesktopHolds) {
    const CompiledSchemas schemas("touchpad");
    const GSettingsSystemPreferences preferences(schemas.directory());

    const TrackpadPreferences trackpad = preferences.trackpad();
    EXPECT_FALSE(trackpad.scrollMomentumEnabled);
    EXPECT_FALSE(trackpad.pinchToZoomEnabled);
    EXPECT_FALSE(trackpad.threeFingerVertSwipe);
    EXPECT_FALSE(trackpad.fourFingerVertSwipe);
    EXPECT_FALSE(trackpad.threeFingerHorizSwipe);
    EXPECT_FALSE(trackpad.fourFingerHorizSwipe);
    for (const auto shortcut : {OverviewShortcut::allWindows, OverviewShortcut::applicationWindows}) {
        EXPECT_EQ(preferences.overviewShortcutEnabled(shortcut), std::nullopt);
    }
}

// A desktop without the schema, or with keys of other types, must not abort the process (as
// creating settings for a missing schema would): it simply says nothing.
TEST(GSettingsSystemPreferences, MissingOrMistypedSchemaGivesEmptyDomains) {
    const CompiledSchemas other("other");
    const CompiledSchemas mistyped("mistyped");
    const fs::path nowhere = other.directory() / "missing";
    for (const auto& directory : {other.directory(), mistyped.directory(), nowhere}) {
        const GSettingsSystemPreferences preferences(directory);
        EXPECT_EQ(preferences.trackpad(), TrackpadPreferences{}) << directory;
    }
}

}  // namespace
}  // namespace ravu::platform
