/*
 * Pins the strings that control enums use on the wire and in the user interface. Raw strings are
 * listed through allCases and rawValue, parsed back with enumFromRaw, and sent through the JSON
 * coder, which has to agree with them. Labels for people come from hudLabel and displayName and
 * are separate from the raw strings, so a label can change without touching the JSON.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/protocol/ControlEnums.h"
#include "core/protocol/ControlPayloads.h"
#include "core/protocol/ControlSettings.h"
#include "testing/CodingTestSupport.h"

namespace ravu {
namespace {

using testing::decodeFailure;

// The list follows the order of allCases, so comparing it with a literal list checks spelling,
// order and completeness in one step.
template <StringEnum E>
std::vector<std::string> rawValuesOf() {
    std::vector<std::string> raws;
    for (const E value : allCases<E>()) raws.emplace_back(rawValue(value));
    return raws;
}

using Raws = std::vector<std::string>;

// A case that is added, renamed or moved fails here until its list is updated. Since these strings
// are also the JSON form, changing one means that a peer still using the old string can no longer
// be understood.
TEST(ControlEnums, RawStringsInDeclarationOrder) {
    EXPECT_EQ(rawValuesOf<ClientPlatform>(), (Raws{"iPhone", "iPad", "visionPro", "watch", "mac"}));
    EXPECT_EQ(rawValuesOf<RailAction>(),
              (Raws{"escape", "returnKey", "space", "tab", "copy", "paste", "undo", "switchApp", "missionControl",
                    "screenshot", "screenshotFull", "screenshotSelection", "approve", "dictateShortcutDown",
                    "dictateShortcutUp"}));
    EXPECT_EQ(rawValuesOf<KeyModifier>(), (Raws{"command", "shift", "option", "control", "fn"}));
    EXPECT_EQ(rawValuesOf<RavuTrackpadGestureAction>(),
              (Raws{"off", "missionControl", "appExpose", "showDesktop", "switchSpaceLeft", "switchSpaceRight",
                    "navigateBack", "navigateForward", "launchpad"}));
    EXPECT_EQ(rawValuesOf<AbsolutePointerAction::Action>(),
              (Raws{"move", "leftClick", "doubleClick", "rightClick", "leftDown", "leftUp"}));
    EXPECT_EQ(rawValuesOf<VoiceStatusUpdate::State>(), (Raws{"listening", "transcribing", "completed", "failed"}));
    EXPECT_EQ(rawValuesOf<ScreenStreamStatus::State>(), (Raws{"streaming", "stopped", "permissionRequired", "failed"}));
    EXPECT_EQ(rawValuesOf<ClipboardStatusUpdate::ContentKind>(), (Raws{"empty", "text", "image", "screenshot"}));
    EXPECT_EQ(rawValuesOf<RavuAppearanceMode>(), (Raws{"system", "light", "dark"}));
    EXPECT_EQ(rawValuesOf<RavuSwipeVertMapping>(), (Raws{"off", "missionControlAndExpose"}));
    EXPECT_EQ(rawValuesOf<RavuSwipeHorizMapping>(), (Raws{"off", "switchDesktops", "navigatePages"}));
    EXPECT_EQ(rawValuesOf<PowerMode>(), (Raws{"systemDefault", "keepSystemAwake", "keepDisplayAwake"}));
    EXPECT_EQ(rawValuesOf<DictationEngineMode>(), (Raws{"appleNeural", "localWhisper", "macShortcut"}));
    EXPECT_EQ(rawValuesOf<DictationShortcutBehavior>(), (Raws{"hold", "toggle"}));
}

TEST(ControlEnums, ParseIsExactAndCaseSensitive) {
    EXPECT_EQ(enumFromRaw<ClientPlatform>("visionPro"), ClientPlatform::visionPro);
    EXPECT_EQ(enumFromRaw<RailAction>("dictateShortcutUp"), RailAction::dictateShortcutUp);
    // Nothing is trimmed or folded before the lookup: "iPhone " with its trailing space is as
    // unknown as "android". Failure is an empty optional, not a fallback case.
    for (const std::string_view raw : {"iphone", "IPHONE", "iPhone ", "", "android"}) {
        EXPECT_EQ(enumFromRaw<ClientPlatform>(raw), std::nullopt) << raw;
    }
    EXPECT_EQ(enumFromRaw<DictationEngineMode>("AppleNeural"), std::nullopt);
}

TEST(ControlEnums, JsonIsTheRawStringAndUnknownStringsFail) {
    EXPECT_EQ(testing::encodedJson(RailAction::returnKey), JsonValue("returnKey"));
    EXPECT_EQ(decodeJsonText<KeyModifier>(R"("fn")"), KeyModifier::fn);
    // The three failures stay distinct: a string that names no case is corrupted data, a number is
    // the wrong type, and null is a missing value. "Fn" fails because case counts in JSON as well.
    EXPECT_EQ(decodeFailure<KeyModifier>(R"("Fn")").kind(), DecodingErrorKind::dataCorrupted);
    EXPECT_EQ(decodeFailure<KeyModifier>("3").kind(), DecodingErrorKind::typeMismatch);
    EXPECT_EQ(decodeFailure<KeyModifier>("null").kind(), DecodingErrorKind::valueNotFound);
}

TEST(ControlEnums, GestureHudLabels) {
    // The off action has an empty label, so code that shows the label has to allow for one with no
    // text.
    const std::pair<RavuTrackpadGestureAction, std::string_view> labels[] = {
        {RavuTrackpadGestureAction::off, ""},
        {RavuTrackpadGestureAction::missionControl, "Mission Control"},
        {RavuTrackpadGestureAction::appExpose, "App Expos\u00e9"},
        {RavuTrackpadGestureAction::showDesktop, "Show Desktop"},
        {RavuTrackpadGestureAction::switchSpaceLeft, "Previous Desktop"},
        {RavuTrackpadGestureAction::switchSpaceRight, "Next Desktop"},
        {RavuTrackpadGestureAction::navigateBack, "Back"},
        {RavuTrackpadGestureAction::navigateForward, "Forward"},
        {RavuTrackpadGestureAction::launchpad, "Launchpad"},
    };
    for (const auto& [action, label] : labels) EXPECT_EQ(hudLabel(action), label) << rawValue(action);
    // The table above writes the letter as an escape that the compiler encodes; this line fixes
    // the actual UTF-8 bytes. An "e" followed by a combining accent would look the same on screen
    // but is 65 CC 81 and would fail.
    EXPECT_EQ(hudLabel(RavuTrackpadGestureAction::appExpose), "App Expos\xC3\xA9");  // one precomposed character
}

TEST(ControlEnums, SettingsPickerDisplayNames) {
    EXPECT_EQ(displayName(RavuAppearanceMode::system), "System");
    EXPECT_EQ(displayName(RavuAppearanceMode::light), "Light");
    EXPECT_EQ(displayName(RavuAppearanceMode::dark), "Dark");
    EXPECT_EQ(displayName(RavuSwipeVertMapping::off), "Off");
    EXPECT_EQ(displayName(RavuSwipeVertMapping::missionControlAndExpose), "Mission Control & Expos\xC3\xA9");
    EXPECT_EQ(displayName(RavuSwipeHorizMapping::off), "Off");
    EXPECT_EQ(displayName(RavuSwipeHorizMapping::switchDesktops), "Switch Desktops");
    // The label isn't derived from the case name: navigatePages reads "Swipe Pages".
    EXPECT_EQ(displayName(RavuSwipeHorizMapping::navigatePages), "Swipe Pages");
}

}  // namespace
}  // namespace ravu
