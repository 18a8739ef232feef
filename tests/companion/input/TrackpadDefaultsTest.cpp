/*
 * Checks how the desktop's touchpad preferences are copied into the control settings. The first
 * tests go through applied(), which puts given preferences into an in-memory store and lets
 * applySystemDefaults() write into a copy of known settings; the last one reads them through
 * GSettings instead. Comparing whole settings objects shows a write to a wrong field as well as a
 * missing one. The rule throughout is that a stated preference, on or off, overwrites its field
 * and an unstated one leaves it alone.
 */
#include <gtest/gtest.h>

#include "companion/input/TrackpadDefaults.h"
#include "platform/preferences/GSettingsSystemPreferences.h"
#include "testing/CompiledSchemas.h"
#include "testing/platform/preferences/InMemorySystemPreferences.h"

namespace ravu {
namespace {

using platform::InMemorySystemPreferences;
using platform::TrackpadPreferences;

// Every field the mapping may write set to the opposite of what the tests' preferences say, so a
// write shows, and the fields it must not touch set away from their defaults.
ControlSettings startingSettings() {
    ControlSettings settings;
    settings.naturalScrolling = false;
    settings.tapToClickEnabled = false;
    settings.twoFingerRightClickEnabled = false;
    settings.scrollMomentumEnabled = false;
    settings.pinchToZoomEnabled = false;
    settings.threeFingerVertSwipe = RavuSwipeVertMapping::off;
    settings.fourFingerVertSwipe = RavuSwipeVertMapping::off;
    settings.threeFingerHorizSwipe = RavuSwipeHorizMapping::off;
    settings.fourFingerHorizSwipe = RavuSwipeHorizMapping::off;
    // From here on the fields have no matching preference; a comparison with the expected settings
    // fails if the mapping resets one of them.
    settings.pointerSpeed = 3.5;
    settings.edgeScrollEnabled = false;
    settings.dictationShortcutKey = "f19";
    return settings;
}

// Every preference stated, each the opposite of startingSettings().
const TrackpadPreferences kFullTrackpad{
    .naturalScrolling = true,
    .tapToClickEnabled = true,
    .twoFingerRightClickEnabled = true,
    .scrollMomentumEnabled = true,
    .pinchToZoomEnabled = true,
    .threeFingerVertSwipe = RavuSwipeVertMapping::missionControlAndExpose,
    .fourFingerVertSwipe = RavuSwipeVertMapping::missionControlAndExpose,
    .threeFingerHorizSwipe = RavuSwipeHorizMapping::navigatePages,
    .fourFingerHorizSwipe = RavuSwipeHorizMapping::switchDesktops,
};

// The settings are taken by value, so a caller's object stays as it was, and the default argument
// is built anew on each call. The result is the changed copy.
ControlSettings applied(const TrackpadPreferences& trackpad, ControlSettings settings = startingSettings()) {
    InMemorySystemPreferences preferences;
    preferences.setTrackpad(trackpad);
    TrackpadDefaults::applySystemDefaults(settings, preferences);
    return settings;
}

TEST(TrackpadDefaults, CopiesEveryPreferenceTheDesktopStates) {
    ControlSettings expected = startingSettings();
    expected.naturalScrolling = true;
    expected.tapToClickEnabled = true;
    expected.twoFingerRightClickEnabled = true;
    expected.scrollMomentumEnabled = true;
    expected.pinchToZoomEnabled = true;
    expected.threeFingerVertSwipe = RavuSwipeVertMapping::missionControlAndExpose;
    expected.fourFingerVertSwipe = RavuSwipeVertMapping::missionControlAndExpose;
    expected.threeFingerHorizSwipe = RavuSwipeHorizMapping::navigatePages;
    expected.fourFingerHorizSwipe = RavuSwipeHorizMapping::switchDesktops;
    EXPECT_EQ(applied(kFullTrackpad), expected);

    const TrackpadPreferences allOff{
        .naturalScrolling = false,
        .tapToClickEnabled = false,
        .twoFingerRightClickEnabled = false,
        .scrollMomentumEnabled = false,
        .pinchToZoomEnabled = false,
        .threeFingerVertSwipe = RavuSwipeVertMapping::off,
        .fourFingerVertSwipe = RavuSwipeVertMapping::off,
        .threeFingerHorizSwipe = RavuSwipeHorizMapping::off,
        .fourFingerHorizSwipe = RavuSwipeHorizMapping::off,
    };
    // Starts from the settings with everything on, so each of the nine mapped fields has to change
    // back. The result can equal startingSettings() because that has all nine off.
    EXPECT_EQ(applied(allOff, expected), startingSettings()) << "stated off is written as well as on";
}

// A preference the desktop does not state leaves its field as it was.
TEST(TrackpadDefaults, EachStatedPreferenceSetsOnlyItsOwnField) {
    const struct {
        const char* name;
        TrackpadPreferences trackpad;
        // Makes the one change to the expected settings that the preference should cause. The
        // lambdas below capture nothing, so they convert to this plain function pointer.
        void (*change)(ControlSettings&);
    } cases[] = {
        {"natural scrolling", {.naturalScrolling = true}, [](ControlSettings& s) { s.naturalScrolling = true; }},
        {"tap to click", {.tapToClickEnabled = true}, [](ControlSettings& s) { s.tapToClickEnabled = true; }},
        {"two-finger click",
         {.twoFingerRightClickEnabled = true},
         [](ControlSettings& s) { s.twoFingerRightClickEnabled = true; }},
        {"momentum", {.scrollMomentumEnabled = true}, [](ControlSettings& s) { s.scrollMomentumEnabled = true; }},
        {"pinch", {.pinchToZoomEnabled = true}, [](ControlSettings& s) { s.pinchToZoomEnabled = true; }},
        {"three-finger vertical",
         {.threeFingerVertSwipe = RavuSwipeVertMapping::missionControlAndExpose},
         [](ControlSettings& s) { s.threeFingerVertSwipe = RavuSwipeVertMapping::missionControlAndExpose; }},
        {"four-finger vertical",
         {.fourFingerVertSwipe = RavuSwipeVertMapping::missionControlAndExpose},
         [](ControlSettings& s) { s.fourFingerVertSwipe = RavuSwipeVertMapping::missionControlAndExpose; }},
        {"three-finger horizontal",
         {.threeFingerHorizSwipe = RavuSwipeHorizMapping::navigatePages},
         [](ControlSettings& s) { s.threeFingerHorizSwipe = RavuSwipeHorizMapping::navigatePages; }},
        {"four-finger horizontal",
         {.fourFingerHorizSwipe = RavuSwipeHorizMapping::switchDesktops},
         [](ControlSettings& s) { s.fourFingerHorizSwipe = RavuSwipeHorizMapping::switchDesktops; }},
    };
    for (const auto& c : cases) {
        // Built afresh for each case, so that one case's change does not leak into the next.
        ControlSettings expected = startingSettings();
        c.change(expected);
        EXPECT_EQ(applied(c.trackpad), expected) << c.name;
    }
    EXPECT_EQ(applied(TrackpadPreferences{}), startingSettings()) << "nothing at all changes nothing";
}

// End to end through the desktop's settings, as GSettings' memory backend holds them.
TEST(TrackpadDefaults, ReadsTheDesktopsTouchpadSettings) {
    // Declared first and so destroyed last: the writer and the preferences are both set up from
    // its directory.
    const testing::CompiledSchemas schemas("touchpad");
    testing::TouchpadSettingsWriter writer(schemas.directory());
    writer.setBoolean("natural-scroll", true);
    writer.setBoolean("tap-to-click", true);
    // The click method is a string rather than a switch: "fingers" turns two-finger right click
    // on, while "default", used further down, counts as not stated.
    writer.setClickMethod("fingers");
    const platform::GSettingsSystemPreferences preferences(schemas.directory());

    ControlSettings settings = startingSettings();
    TrackpadDefaults::applySystemDefaults(settings, preferences);

    ControlSettings expected = startingSettings();
    expected.naturalScrolling = true;
    expected.tapToClickEnabled = true;
    expected.twoFingerRightClickEnabled = true;
    EXPECT_EQ(settings, expected) << "momentum, pinch and swipes have no desktop setting: left as they were";

    // Written after the preferences object was made and read through that same object, so a value
    // remembered from the first pass would fail the checks below.
    writer.setBoolean("natural-scroll", false);
    writer.setClickMethod("default");
    // Set back by hand, because the first pass left it true. If "default" were taken as on, the
    // second pass would turn it true again.
    settings.twoFingerRightClickEnabled = false;
    TrackpadDefaults::applySystemDefaults(settings, preferences);
    EXPECT_FALSE(settings.naturalScrolling);
    EXPECT_FALSE(settings.twoFingerRightClickEnabled) << "the hardware default says nothing";
}

}  // namespace
}  // namespace ravu
