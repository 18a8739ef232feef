#include <gtest/gtest.h>

#include <limits>

#include "core/protocol/ControlSettings.h"
#include "testing/CodingTestSupport.h"

namespace ravu {
namespace {

using testing::decodeFailure;
using testing::encodedJson;
using testing::joinedPath;

const JsonValue kDefaultJson = JsonValue::parse(R"({
    "pointerSpeed": 1.25, "pointerAcceleration": 0.05, "scrollSpeed": 1.85,
    "naturalScrolling": true, "scrollMomentumEnabled": true, "tapToClickEnabled": true,
    "twoFingerRightClickEnabled": true, "pinchToZoomEnabled": true, "edgeScrollEnabled": true,
    "matchMacTrackpadPrefs": true,
    "threeFingerVertSwipe": "missionControlAndExpose", "threeFingerHorizSwipe": "switchDesktops",
    "fourFingerVertSwipe": "missionControlAndExpose", "fourFingerHorizSwipe": "switchDesktops",
    "pencilHoverMovesPointer": false, "screenshotAutoPaste": false, "streamDictationLive": false,
    "smartPolishTranscripts": true, "dictationMode": "appleNeural", "dictationShortcutKey": "f13",
    "dictationShortcutModifiers": [], "dictationShortcutBehavior": "hold",
    "macPowerMode": "keepSystemAwake", "keepAwakeOnBattery": true
})");

TEST(ControlSettings, DefaultRecordEncodesAll24Members) {
    const JsonValue encoded = encodedJson(ControlSettings::defaults());
    EXPECT_EQ(encoded, kDefaultJson);
    EXPECT_EQ(encoded.size(), 24u);
    EXPECT_EQ(decodeJsonText<ControlSettings>(encoded.dump()), ControlSettings::defaults());
}

TEST(ControlSettings, MissingNullAndUnknownMembersTakeDefaults) {
    for (const std::string_view text : {"{}", R"({"unknown": 1, "PointerSpeed": "fast"})", R"({"pointerSpeed": null})",
                                        R"({"dictationShortcutModifiers": null, "macPowerMode": null})"}) {
        EXPECT_EQ(decodeJsonText<ControlSettings>(text), ControlSettings::defaults()) << text;
    }
}

TEST(ControlSettings, PresentMembersAreReadByKind) {
    const auto settings = decodeJsonText<ControlSettings>(
        R"({"pointerSpeed": 2, "naturalScrolling": false, "fourFingerHorizSwipe": "navigatePages",
            "dictationShortcutModifiers": ["control", "option"], "macPowerMode": "keepDisplayAwake"})");
    ControlSettings expected;
    expected.pointerSpeed = 2.0;
    expected.naturalScrolling = false;
    expected.fourFingerHorizSwipe = RavuSwipeHorizMapping::navigatePages;
    expected.dictationShortcutModifiers = {KeyModifier::control, KeyModifier::option};
    expected.macPowerMode = PowerMode::keepDisplayAwake;
    EXPECT_EQ(settings, expected);
}

TEST(ControlSettings, OnlyDictationModeKeepsEveryOtherDefault) {
    const auto settings = decodeJsonText<ControlSettings>(R"({"dictationMode": "macShortcut"})");
    EXPECT_EQ(settings.dictationMode, DictationEngineMode::macShortcut);
    EXPECT_EQ(settings.dictationShortcutKey, "f13");
    EXPECT_TRUE(settings.dictationShortcutModifiers.empty());
    EXPECT_EQ(settings.dictationShortcutBehavior, DictationShortcutBehavior::hold);
    ControlSettings expected;
    expected.dictationMode = DictationEngineMode::macShortcut;
    EXPECT_EQ(settings, expected);
}

TEST(ControlSettings, UnreadablePresentMemberFailsTheWholeRecord) {
    const struct {
        std::string_view text;
        DecodingErrorKind kind;
        std::string_view path;
    } cases[] = {
        {R"({"pointerSpeed": "1.25"})", DecodingErrorKind::typeMismatch, "pointerSpeed"},
        {R"({"naturalScrolling": 1})", DecodingErrorKind::typeMismatch, "naturalScrolling"},
        {R"({"macPowerMode": "alwaysAwake"})", DecodingErrorKind::dataCorrupted, "macPowerMode"},
        {R"({"dictationMode": "AppleNeural"})", DecodingErrorKind::dataCorrupted, "dictationMode"},
        {R"({"threeFingerVertSwipe": "switchDesktops"})", DecodingErrorKind::dataCorrupted, "threeFingerVertSwipe"},
        {R"({"dictationShortcutKey": 13})", DecodingErrorKind::typeMismatch, "dictationShortcutKey"},
        {R"({"dictationShortcutModifiers": ["shift", "hyper"]})", DecodingErrorKind::dataCorrupted,
         "dictationShortcutModifiers/1"},
        {R"({"dictationShortcutModifiers": "shift"})", DecodingErrorKind::typeMismatch, "dictationShortcutModifiers"},
        {"[]", DecodingErrorKind::typeMismatch, ""},
        {R"("settings")", DecodingErrorKind::typeMismatch, ""},
    };
    for (const auto& [text, kind, path] : cases) {
        const auto error = decodeFailure<ControlSettings>(text);
        EXPECT_EQ(error.kind(), kind) << text;
        EXPECT_EQ(joinedPath(error), path) << text;
    }
}

TEST(ControlSettings, RecordWithEveryFieldChangedRoundTrips) {
    const ControlSettings changed{.pointerSpeed = 0.5,
                                  .pointerAcceleration = 0.0,
                                  .scrollSpeed = 3.25,
                                  .naturalScrolling = false,
                                  .scrollMomentumEnabled = false,
                                  .tapToClickEnabled = false,
                                  .twoFingerRightClickEnabled = false,
                                  .pinchToZoomEnabled = false,
                                  .edgeScrollEnabled = false,
                                  .matchMacTrackpadPrefs = false,
                                  .threeFingerVertSwipe = RavuSwipeVertMapping::off,
                                  .threeFingerHorizSwipe = RavuSwipeHorizMapping::navigatePages,
                                  .fourFingerVertSwipe = RavuSwipeVertMapping::off,
                                  .fourFingerHorizSwipe = RavuSwipeHorizMapping::off,
                                  .pencilHoverMovesPointer = true,
                                  .screenshotAutoPaste = true,
                                  .streamDictationLive = true,
                                  .smartPolishTranscripts = false,
                                  .dictationMode = DictationEngineMode::localWhisper,
                                  .dictationShortcutKey = "f5",
                                  .dictationShortcutModifiers = {KeyModifier::fn, KeyModifier::command},
                                  .dictationShortcutBehavior = DictationShortcutBehavior::toggle,
                                  .macPowerMode = PowerMode::systemDefault,
                                  .keepAwakeOnBattery = false};
    const auto decoded = decodeJsonText<ControlSettings>(encodeJsonText(changed));
    EXPECT_EQ(decoded, changed);
    EXPECT_NE(decoded, ControlSettings::defaults());
    EXPECT_EQ(encodedJson(decoded)["dictationShortcutModifiers"], JsonValue::parse(R"(["fn", "command"])"));
}

TEST(ControlSettings, EqualityComparesModifierOrderAndCanonicalKeyText) {
    ControlSettings commandShift;
    commandShift.dictationShortcutModifiers = {KeyModifier::command, KeyModifier::shift};
    ControlSettings shiftCommand;
    shiftCommand.dictationShortcutModifiers = {KeyModifier::shift, KeyModifier::command};
    EXPECT_NE(commandShift, shiftCommand);

    ControlSettings precomposed;
    precomposed.dictationShortcutKey = "\xC3\xA9";  // U+00E9
    ControlSettings decomposed;
    decomposed.dictationShortcutKey = "e\xCC\x81";  // "e" + U+0301
    EXPECT_EQ(precomposed, decomposed);
    ControlSettings plain;
    plain.dictationShortcutKey = "e";
    EXPECT_NE(precomposed, plain);

    ControlSettings faster;
    faster.scrollSpeed = 1.86;
    EXPECT_NE(faster, ControlSettings::defaults());
}

TEST(ControlSettings, NonFiniteDoubleCannotBeEncoded) {
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        ControlSettings settings;
        settings.pointerAcceleration = bad;
        EXPECT_THROW((void)encodeJsonText(settings), EncodingError);
    }
}

}  // namespace
}  // namespace ravu
