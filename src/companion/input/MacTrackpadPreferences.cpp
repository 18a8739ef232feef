#include "companion/input/MacTrackpadPreferences.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/preferences/SystemPreferences.h"

namespace ravu::MacTrackpadPreferences {

namespace {

namespace keys = platform::preference_keys;
using nlohmann::json;

const json* member(const json& domain, std::string_view key) {
    if (!domain.is_object()) return nullptr;
    const auto it = domain.find(key);
    return it == domain.end() ? nullptr : &*it;
}

std::optional<bool> booleanValue(const json& domain, std::string_view key) {
    const json* value = member(domain, key);
    return value ? platform::preferenceBoolean(*value) : std::nullopt;
}

// An integer, or a number converted to one; a number no integer can hold has neither form.
std::optional<std::int64_t> integerValue(const json& domain, std::string_view key) {
    const json* value = member(domain, key);
    if (!value) return std::nullopt;
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value->is_number_float()) {
        const double number = std::trunc(value->get<double>());
        // 2^63 is exact as a double; the integers of this range convert without overflow.
        constexpr double kLimit = 9223372036854775808.0;
        if (!std::isfinite(number) || number < -kLimit || number >= kLimit) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

bool isEmpty(const json& domain) { return !domain.is_object() || domain.empty(); }

RavuSwipeVertMapping vertMapping(std::int64_t gesture) {
    return gesture == 2 ? RavuSwipeVertMapping::missionControlAndExpose : RavuSwipeVertMapping::off;
}

RavuSwipeHorizMapping horizMapping(std::int64_t gesture) {
    if (gesture == 2) return RavuSwipeHorizMapping::switchDesktops;
    if (gesture == 1) return RavuSwipeHorizMapping::navigatePages;
    return RavuSwipeHorizMapping::off;
}

template <class Field, class Value>
void assignIfPresent(Field& field, const std::optional<Value>& value) {
    if (value) field = *value;
}

template <class Field, class Mapping>
void assignMappedIfPresent(Field& field, const std::optional<std::int64_t>& value, Mapping mapping) {
    if (value) field = mapping(*value);
}

}  // namespace

void applySystemDefaults(MacControlSettings& settings, const platform::SystemPreferences& preferences) {
    assignIfPresent(settings.naturalScrolling, booleanValue(preferences.globalDomain(), keys::kNaturalScrolling));

    const json builtIn = preferences.persistentDomain(keys::kTrackpadDomain);
    const json trackpad = isEmpty(builtIn) ? preferences.persistentDomain(keys::kBluetoothTrackpadDomain) : builtIn;
    if (isEmpty(trackpad)) return;

    assignIfPresent(settings.tapToClickEnabled, booleanValue(trackpad, keys::kTapToClick));
    assignIfPresent(settings.twoFingerRightClickEnabled, booleanValue(trackpad, keys::kTwoFingerRightClick));
    assignIfPresent(settings.scrollMomentumEnabled, booleanValue(trackpad, keys::kMomentumScroll));
    assignIfPresent(settings.pinchToZoomEnabled, booleanValue(trackpad, keys::kPinch));
    assignMappedIfPresent(settings.threeFingerVertSwipe, integerValue(trackpad, keys::kThreeFingerVertSwipe),
                          vertMapping);
    assignMappedIfPresent(settings.fourFingerVertSwipe, integerValue(trackpad, keys::kFourFingerVertSwipe),
                          vertMapping);
    assignMappedIfPresent(settings.threeFingerHorizSwipe, integerValue(trackpad, keys::kThreeFingerHorizSwipe),
                          horizMapping);
    assignMappedIfPresent(settings.fourFingerHorizSwipe, integerValue(trackpad, keys::kFourFingerHorizSwipe),
                          horizMapping);
}

}  // namespace ravu::MacTrackpadPreferences
