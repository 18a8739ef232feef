#pragma once

// The host's single settings record and its enumerations. Reading JSON is lenient only here:
// a missing or null member takes the field's default, a present one must be readable.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/ControlEnums.h"
#include "core/support/JsonCoding.h"

namespace ravu {

enum class RavuAppearanceMode { system, light, dark };
enum class RavuSwipeVertMapping { off, missionControlAndExpose };
enum class RavuSwipeHorizMapping { off, switchDesktops, navigatePages };
enum class PowerMode { systemDefault, keepSystemAwake, keepDisplayAwake };
enum class DictationEngineMode { appleNeural, localWhisper, macShortcut };
enum class DictationShortcutBehavior { hold, toggle };

// Texts shown in the settings pickers.
std::string_view displayName(RavuAppearanceMode mode);
std::string_view displayName(RavuSwipeVertMapping mapping);
std::string_view displayName(RavuSwipeHorizMapping mapping);

template <>
struct EnumNames<RavuAppearanceMode> {
    static constexpr std::array<std::string_view, 3> names = {"system", "light", "dark"};
};
template <>
struct EnumNames<RavuSwipeVertMapping> {
    static constexpr std::array<std::string_view, 2> names = {"off", "missionControlAndExpose"};
};
template <>
struct EnumNames<RavuSwipeHorizMapping> {
    static constexpr std::array<std::string_view, 3> names = {"off", "switchDesktops", "navigatePages"};
};
template <>
struct EnumNames<PowerMode> {
    static constexpr std::array<std::string_view, 3> names = {"systemDefault", "keepSystemAwake", "keepDisplayAwake"};
};
template <>
struct EnumNames<DictationEngineMode> {
    static constexpr std::array<std::string_view, 3> names = {"appleNeural", "localWhisper", "macShortcut"};
};
template <>
struct EnumNames<DictationShortcutBehavior> {
    static constexpr std::array<std::string_view, 2> names = {"hold", "toggle"};
};

// Every field is mutable. A value-initialised record (`ControlSettings{}`) holds every
// default; designated initialisers set fields of it.
struct ControlSettings {
    double pointerSpeed = 1.25;
    double pointerAcceleration = 0.05;
    double scrollSpeed = 1.85;
    bool naturalScrolling = true;
    bool scrollMomentumEnabled = true;
    bool tapToClickEnabled = true;
    bool twoFingerRightClickEnabled = true;
    bool pinchToZoomEnabled = true;
    bool edgeScrollEnabled = true;
    bool matchMacTrackpadPrefs = true;
    RavuSwipeVertMapping threeFingerVertSwipe = RavuSwipeVertMapping::missionControlAndExpose;
    RavuSwipeHorizMapping threeFingerHorizSwipe = RavuSwipeHorizMapping::switchDesktops;
    RavuSwipeVertMapping fourFingerVertSwipe = RavuSwipeVertMapping::missionControlAndExpose;
    RavuSwipeHorizMapping fourFingerHorizSwipe = RavuSwipeHorizMapping::switchDesktops;
    bool pencilHoverMovesPointer = false;
    bool screenshotAutoPaste = false;
    bool streamDictationLive = false;
    bool smartPolishTranscripts = true;
    DictationEngineMode dictationMode = DictationEngineMode::appleNeural;
    std::string dictationShortcutKey = "f13";
    std::vector<KeyModifier> dictationShortcutModifiers;
    DictationShortcutBehavior dictationShortcutBehavior = DictationShortcutBehavior::hold;
    PowerMode macPowerMode = PowerMode::keepSystemAwake;
    bool keepAwakeOnBattery = true;

    static ControlSettings defaults() { return {}; }

    // Field by field, the modifier lists in order; canonically equivalent shortcut keys are equal.
    friend bool operator==(const ControlSettings& lhs, const ControlSettings& rhs);
};

template <>
struct JsonCoder<ControlSettings> {
    static JsonValue encode(const ControlSettings& settings);
    static ControlSettings decode(const JsonValue& value, const CodingPath& path);
};

}  // namespace ravu
