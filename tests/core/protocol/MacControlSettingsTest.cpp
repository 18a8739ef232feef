#include <gtest/gtest.h>

#include <limits>

#include "core/protocol/MacControlSettings.h"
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

TEST(MacControlSettings, DefaultRecordEncodesAll24Members) {
    const JsonValue encoded = encodedJson(MacControlSettings::defaults());
    EXPECT_EQ(encoded, kDefaultJson);
    EXPECT_EQ(encoded.size(), 24u);
    EXPECT_EQ(decodeJsonText<MacControlSettings>(encoded.dump()), MacControlSettings::defaults());
}

TEST(MacControlSettings, MissingNullAndUnknownMembersTakeDefaults) {
    for (const std::string_view text : {"{}", R"({"unknown": 1, "PointerSpeed": "fast"})", R"({"pointerSpeed": null})",
                                        R"({"dictationShortcutModifiers": null, "macPowerMode": null})"}) {
        EXPECT_EQ(decodeJsonText<MacControlSettings>(text), MacControlSettings::defaults()) << text;
    }
}

TEST(MacControlSettings, PresentMembersAreReadByKind) {
    const auto settings = decodeJsonText<MacControlSettings>(
        R"({"pointerSpeed": 2, "naturalScrolling": false, "fourFingerHorizSwipe": "navigatePages",
            "dictationShortcutModifiers": ["control", "option"], "macPowerMode": "keepDisplayAwake"})");
    MacControlSettings expected;
    expected.pointerSpeed = 2.0;
    expected.naturalScrolling = false;
    expected.fourFingerHorizSwipe = RavuSwipeHorizMapping::navigatePages;
    expected.dictationShortcutModifiers = {KeyModifier::control, KeyModifier::option};
    expected.macPowerMode = MacPowerMode::keepDisplayAwake;
    EXPECT_EQ(settings, expected);
}

TEST(MacControlSettings, OnlyDictationModeKeepsEveryOtherDefault) {
    const auto settings = decodeJsonText<MacControlSettings>(R"({"dictationMode": "macShortcut"})");
    EXPECT_EQ(settings.dictationMode, DictationEngineMode::macShortcut);
    EXPECT_EQ(settings.dictationShortcutKey, "f13");
    EXPECT_TRUE(settings.dictationShortcutModifiers.empty());
    EXPECT_EQ(settings.dictationShortcutBehavior, DictationShortcutBehavior::hold);
    MacControlSettings expected;
    expected.dictationMode = DictationEngineMode::macShortcut;
    EXPECT_EQ(settings, expected);
}

TEST(MacControlSettings, UnreadablePresentMemberFailsTheWholeRecord) {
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
        const auto error = decodeFailure<MacControlSettings>(text);
        EXPECT_EQ(error.kind(), kind) << text;
        EXPECT_EQ(joinedPath(error), path) << text;
    }
}

TEST(MacControlSettings, RecordWithEveryFieldChangedRoundTrips) {
    const MacControlSettings changed{.pointerSpeed = 0.5,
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
                                     .macPowerMode = MacPowerMode::systemDefault,
                                     .keepAwakeOnBattery = false};
    const auto decoded = decodeJsonText<MacControlSettings>(encodeJsonText(changed));
    EXPECT_EQ(decoded, changed);
    EXPECT_NE(decoded, MacControlSettings::defaults());
    EXPECT_EQ(encodedJson(decoded)["dictationShortcutModifiers"], JsonValue::parse(R"(["fn", "command"])"));
}

TEST(MacControlSettings, EqualityComparesModifierOrderAndCanonicalKeyText) {
    MacControlSettings commandShift;
    commandShift.dictationShortcutModifiers = {KeyModifier::command, KeyModifier::shift};
    MacControlSettings shiftCommand;
    shiftCommand.dictationShortcutModifiers = {KeyModifier::shift, KeyModifier::command};
    EXPECT_NE(commandShift, shiftCommand);

    MacControlSettings precomposed;
    precomposed.dictationShortcutKey = "\xC3\xA9";  // U+00E9
    MacControlSettings decomposed;
    decomposed.dictationShortcutKey = "e\xCC\x81";  // "e" + U+0301
    EXPECT_EQ(precomposed, decomposed);
    MacControlSettings plain;
    plain.dictationShortcutKey = "e";
    EXPECT_NE(precomposed, plain);

    MacControlSettings faster;
    faster.scrollSpeed = 1.86;
    EXPECT_NE(faster, MacControlSettings::defaults());
}

TEST(MacControlSettings, NonFiniteDoubleCannotBeEncoded) {
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        MacControlSettings settings;
        settings.pointerAcceleration = bad;
        EXPECT_THROW((void)encodeJsonText(settings), EncodingError);
    }
}

}  // namespace
}  // namespace ravu
