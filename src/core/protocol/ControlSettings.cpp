#include "core/protocol/ControlSettings.h"

#include <type_traits>

#include "core/support/UnicodeText.h"

namespace ravu {

namespace {

// The 24 fields with their JSON member names, in declaration order. Encoding, decoding and
// equality all walk this one list.
template <class Visit>
void forEachField(Visit&& visit) {
    using S = ControlSettings;
    visit("pointerSpeed", &S::pointerSpeed);
    visit("pointerAcceleration", &S::pointerAcceleration);
    visit("scrollSpeed", &S::scrollSpeed);
    visit("naturalScrolling", &S::naturalScrolling);
    visit("scrollMomentumEnabled", &S::scrollMomentumEnabled);
    visit("tapToClickEnabled", &S::tapToClickEnabled);
    visit("twoFingerRightClickEnabled", &S::twoFingerRightClickEnabled);
    visit("pinchToZoomEnabled", &S::pinchToZoomEnabled);
    visit("edgeScrollEnabled", &S::edgeScrollEnabled);
    visit("matchMacTrackpadPrefs", &S::matchMacTrackpadPrefs);
    visit("threeFingerVertSwipe", &S::threeFingerVertSwipe);
    visit("threeFingerHorizSwipe", &S::threeFingerHorizSwipe);
    visit("fourFingerVertSwipe", &S::fourFingerVertSwipe);
    visit("fourFingerHorizSwipe", &S::fourFingerHorizSwipe);
    visit("pencilHoverMovesPointer", &S::pencilHoverMovesPointer);
    visit("screenshotAutoPaste", &S::screenshotAutoPaste);
    visit("streamDictationLive", &S::streamDictationLive);
    visit("smartPolishTranscripts", &S::smartPolishTranscripts);
    visit("dictationMode", &S::dictationMode);
    visit("dictationShortcutKey", &S::dictationShortcutKey);
    visit("dictationShortcutModifiers", &S::dictationShortcutModifiers);
    visit("dictationShortcutBehavior", &S::dictationShortcutBehavior);
    visit("macPowerMode", &S::macPowerMode);
    visit("keepAwakeOnBattery", &S::keepAwakeOnBattery);
}

template <class Member>
using FieldType = std::remove_cvref_t<decltype(std::declval<ControlSettings&>().*std::declval<Member>())>;

}  // namespace

std::string_view displayName(RavuAppearanceMode mode) {
    static constexpr std::array<std::string_view, 3> kNames = {"System", "Light", "Dark"};
    return kNames[static_cast<std::size_t>(mode)];
}

std::string_view displayName(RavuSwipeVertMapping mapping) {
    static constexpr std::array<std::string_view, 2> kNames = {"Off", "Mission Control & Expos\u00e9"};
    return kNames[static_cast<std::size_t>(mapping)];
}

std::string_view displayName(RavuSwipeHorizMapping mapping) {
    static constexpr std::array<std::string_view, 3> kNames = {"Off", "Switch Desktops", "Swipe Pages"};
    return kNames[static_cast<std::size_t>(mapping)];
}

bool operator==(const ControlSettings& lhs, const ControlSettings& rhs) {
    bool equal = true;
    forEachField([&](std::string_view, auto member) {
        if constexpr (std::is_same_v<FieldType<decltype(member)>, std::string>) {
            equal = equal && canonicallyEquivalent(lhs.*member, rhs.*member);
        } else {
            equal = equal && lhs.*member == rhs.*member;
        }
    });
    return equal;
}

// Every member is written, whatever its value.
JsonValue JsonCoder<ControlSettings>::encode(const ControlSettings& settings) {
    JsonObjectWriter writer;
    forEachField([&](std::string_view name, auto member) { writer.field(name, settings.*member); });
    return writer.take();
}

// A missing or null member keeps the field's default; a present member that does not read as
// the field's kind fails the whole record.
ControlSettings JsonCoder<ControlSettings>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    ControlSettings settings;
    forEachField([&](std::string_view name, auto member) {
        if (auto field = reader.optional<FieldType<decltype(member)>>(name)) settings.*member = std::move(*field);
    });
    return settings;
}

}  // namespace ravu
