#include <gtest/gtest.h>

#include "companion/input/MacTrackpadPreferences.h"
#include "platform/preferences/GSettingsSystemPreferences.h"
#include "testing/CompiledSchemas.h"
#include "testing/platform/preferences/InMemorySystemPreferences.h"

namespace ravu {
namespace {

using nlohmann::json;
using platform::InMemorySystemPreferences;
namespace keys = platform::preference_keys;

// Every field the mapping may write set to the opposite of what the tests' domains say, so a
// write shows, and the fields it must not touch set away from their defaults.
MacControlSettings startingSettings() {
    MacControlSettings settings;
    settings.naturalScrolling = false;
    settings.tapToClickEnabled = false;
    settings.twoFingerRightClickEnabled = false;
    settings.scrollMomentumEnabled = false;
    settings.pinchToZoomEnabled = false;
    settings.threeFingerVertSwipe = RavuSwipeVertMapping::off;
    settings.fourFingerVertSwipe = RavuSwipeVertMapping::off;
    settings.threeFingerHorizSwipe = RavuSwipeHorizMapping::off;
    settings.fourFingerHorizSwipe = RavuSwipeHorizMapping::off;
    settings.pointerSpeed = 3.5;
    settings.edgeScrollEnabled = false;
    settings.dictationShortcutKey = "f19";
    return settings;
}

const json kFullTrackpadDomain = {
    {keys::kTapToClick, true},         {keys::kTwoFingerRightClick, 1},
    {keys::kMomentumScroll, 2.5},      {keys::kPinch, true},
    {keys::kThreeFingerVertSwipe, 2},  {keys::kFourFingerVertSwipe, 2.0},
    {keys::kThreeFingerHorizSwipe, 1}, {keys::kFourFingerHorizSwipe, 2},
};

MacControlSettings applied(const InMemorySystemPreferences& preferences) {
    MacControlSettings settings = startingSettings();
    MacTrackpadPreferences::applySystemDefaults(settings, preferences);
    return settings;
}

TEST(MacTrackpadPreferences, CopiesEveryKeyOfTheBuiltInTrackpad) {
    InMemorySystemPreferences preferences;
    preferences.setGlobalDomain({{keys::kNaturalScrolling, true}});
    preferences.setPersistentDomain(std::string(keys::kTrackpadDomain), kFullTrackpadDomain);
    preferences.setPersistentDomain(std::string(keys::kBluetoothTrackpadDomain), {{keys::kTapToClick, false}});

    MacControlSettings expected = startingSettings();
    expected.naturalScrolling = true;
    expected.tapToClickEnabled = true;
    expected.twoFingerRightClickEnabled = true;
    expected.scrollMomentumEnabled = true;
    expected.pinchToZoomEnabled = true;
    expected.threeFingerVertSwipe = RavuSwipeVertMapping::missionControlAndExpose;
    expected.fourFingerVertSwipe = RavuSwipeVertMapping::missionControlAndExpose;
    expected.threeFingerHorizSwipe = RavuSwipeHorizMapping::navigatePages;
    expected.fourFingerHorizSwipe = RavuSwipeHorizMapping::switchDesktops;
    EXPECT_EQ(applied(preferences), expected);
}

TEST(MacTrackpadPreferences, FallsBackToTheBluetoothTrackpadOnlyWhenTheBuiltInOneIsEmpty) {
    const struct {
        const char* name;
        std::optional<json> builtIn;
        std::optional<json> bluetooth;
        bool expectedTapToClick;  // the starting value is false
    } cases[] = {
        {"built-in empty", json::object(), json{{keys::kTapToClick, true}}, true},
        {"built-in missing", std::nullopt, json{{keys::kTapToClick, true}}, true},
        {"built-in not a dictionary", json::array({1}), json{{keys::kTapToClick, true}}, true},
        {"built-in wins", json{{keys::kPinch, true}}, json{{keys::kTapToClick, true}}, false},
        {"both empty", json::object(), json::object(), false},
    };
    for (const auto& c : cases) {
        InMemorySystemPreferences preferences;
        if (c.builtIn) preferences.setPersistentDomain(std::string(keys::kTrackpadDomain), *c.builtIn);
        if (c.bluetooth) preferences.setPersistentDomain(std::string(keys::kBluetoothTrackpadDomain), *c.bluetooth);
        EXPECT_EQ(applied(preferences).tapToClickEnabled, c.expectedTapToClick) << c.name;
    }
}

TEST(MacTrackpadPreferences, WithBothTrackpadDomainsEmptyOnlyNaturalScrollingMayChange) {
    InMemorySystemPreferences preferences;
    preferences.setGlobalDomain({{keys::kNaturalScrolling, 1}, {keys::kTapToClick, true}});

    MacControlSettings expected = startingSettings();
    expected.naturalScrolling = true;
    EXPECT_EQ(applied(preferences), expected);

    EXPECT_EQ(applied(InMemorySystemPreferences{}), startingSettings()) << "nothing at all changes nothing";
}

// The two readable forms, and what leaves a field as it was.
TEST(MacTrackpadPreferences, ValueForms) {
    const struct {
        json value;
        std::optional<bool> asBoolean;                             // the tap-to-click result; none: unchanged
        std::optional<RavuSwipeHorizMapping> asHorizontalGesture;  // none: unchanged
    } cases[] = {
        {true, true, std::nullopt},
        {false, false, std::nullopt},
        {0, false, RavuSwipeHorizMapping::off},
        {1, true, RavuSwipeHorizMapping::navigatePages},
        {2, true, RavuSwipeHorizMapping::switchDesktops},
        {3, true, RavuSwipeHorizMapping::off},
        {-1, true, RavuSwipeHorizMapping::off},
        {1.9, true, RavuSwipeHorizMapping::navigatePages},
        {0.25, true, RavuSwipeHorizMapping::off},
        {0.0, false, RavuSwipeHorizMapping::off},
        {18446744073709551615u, true, std::nullopt},
        {1e300, true, std::nullopt},
        {"1", std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt},
        {json::array({2}), std::nullopt, std::nullopt},
        {json{{"value", 2}}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        InMemorySystemPreferences preferences;
        preferences.setPersistentDomain(std::string(keys::kTrackpadDomain),
                                        {{keys::kTapToClick, c.value}, {keys::kThreeFingerHorizSwipe, c.value}});
        MacControlSettings settings = startingSettings();
        settings.tapToClickEnabled = true;
        settings.threeFingerHorizSwipe = RavuSwipeHorizMapping::switchDesktops;
        MacTrackpadPreferences::applySystemDefaults(settings, preferences);
        EXPECT_EQ(settings.tapToClickEnabled, c.asBoolean.value_or(true)) << c.value;
        EXPECT_EQ(settings.threeFingerHorizSwipe, c.asHorizontalGesture.value_or(RavuSwipeHorizMapping::switchDesktops))
            << c.value;
    }
}

TEST(MacTrackpadPreferences, VerticalGesturesKnowOnlyTheOverview) {
    for (const auto& [value, expected] :
         std::initializer_list<std::pair<int, RavuSwipeVertMapping>>{{2, RavuSwipeVertMapping::missionControlAndExpose},
                                                                     {1, RavuSwipeVertMapping::off},
                                                                     {0, RavuSwipeVertMapping::off}}) {
        InMemorySystemPreferences preferences;
        preferences.setPersistentDomain(std::string(keys::kTrackpadDomain), {{keys::kFourFingerVertSwipe, value}});
        MacControlSettings settings = startingSettings();
        settings.fourFingerVertSwipe = RavuSwipeVertMapping::missionControlAndExpose;
        MacTrackpadPreferences::applySystemDefaults(settings, preferences);
        EXPECT_EQ(settings.fourFingerVertSwipe, expected) << value;
        EXPECT_EQ(settings.threeFingerVertSwipe, RavuSwipeVertMapping::off) << "a missing key changes nothing";
    }
}

// End to end through the desktop's settings, as GSettings' memory backend holds them.
TEST(MacTrackpadPreferences, ReadsTheDesktopsTouchpadSettings) {
    const testing::CompiledSchemas schemas("touchpad");
    testing::TouchpadSettingsWriter writer(schemas.directory());
    writer.setBoolean("natural-scroll", true);
    writer.setBoolean("tap-to-click", true);
    writer.setClickMethod("fingers");
    const platform::GSettingsSystemPreferences preferences(schemas.directory());

    MacControlSettings settings = startingSettings();
    MacTrackpadPreferences::applySystemDefaults(settings, preferences);

    MacControlSettings expected = startingSettings();
    expected.naturalScrolling = true;
    expected.tapToClickEnabled = true;
    expected.twoFingerRightClickEnabled = true;
    EXPECT_EQ(settings, expected) << "momentum, pinch and swipes have no desktop setting: left as they were";

    writer.setBoolean("natural-scroll", false);
    writer.setClickMethod("default");
    settings.twoFingerRightClickEnabled = false;
    MacTrackpadPreferences::applySystemDefaults(settings, preferences);
    EXPECT_FALSE(settings.naturalScrolling);
    EXPECT_FALSE(settings.twoFingerRightClickEnabled) << "the hardware default says nothing";
}

}  // namespace
}  // namespace ravu
