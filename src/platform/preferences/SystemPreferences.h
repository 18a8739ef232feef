#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace ravu::platform {

// The desktop's own input preferences, shaped as the preference domains the companion reads: a
// domain is a JSON object of key to value (booleans, numbers, texts, nested objects). A backend
// fills only what its desktop really says; everything else is absent.
class SystemPreferences {
public:
    virtual ~SystemPreferences() = default;

    // The system-wide domain; an empty object when the desktop keeps none.
    virtual nlohmann::json globalDomain() const = 0;
    // One named domain; an empty object when it is missing.
    virtual nlohmann::json persistentDomain(std::string_view name) const = 0;
};

// A preference value read as a boolean: a boolean, or a number where non-zero is true; none for
// any other form.
inline std::optional<bool> preferenceBoolean(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() != 0;
    if (value.is_number_integer()) return value.get<std::int64_t>() != 0;
    if (value.is_number_float()) return value.get<double>() != 0.0;
    return std::nullopt;
}

// Names of the domains and keys, as the companion and the backends share them.
namespace preference_keys {
inline constexpr std::string_view kNaturalScrolling = "com.apple.swipescrolldirection";
inline constexpr std::string_view kTrackpadDomain = "com.apple.AppleMultitouchTrackpad";
inline constexpr std::string_view kBluetoothTrackpadDomain = "com.apple.driver.AppleBluetoothMultitouch.trackpad";
inline constexpr std::string_view kTapToClick = "Clicking";
inline constexpr std::string_view kTwoFingerRightClick = "TrackpadRightClick";
inline constexpr std::string_view kMomentumScroll = "TrackpadMomentumScroll";
inline constexpr std::string_view kPinch = "TrackpadPinch";
inline constexpr std::string_view kThreeFingerVertSwipe = "TrackpadThreeFingerVertSwipeGesture";
inline constexpr std::string_view kFourFingerVertSwipe = "TrackpadFourFingerVertSwipeGesture";
inline constexpr std::string_view kThreeFingerHorizSwipe = "TrackpadThreeFingerHorizSwipeGesture";
inline constexpr std::string_view kFourFingerHorizSwipe = "TrackpadFourFingerHorizSwipeGesture";
inline constexpr std::string_view kSymbolicHotKeysDomain = "com.apple.symbolichotkeys";
inline constexpr std::string_view kSymbolicHotKeys = "AppleSymbolicHotKeys";
inline constexpr std::string_view kHotKeyEnabled = "enabled";
}  // namespace preference_keys

// The desktop's touchpad settings through GSettings.
std::unique_ptr<SystemPreferences> makeSystemPreferences();

}  // namespace ravu::platform
