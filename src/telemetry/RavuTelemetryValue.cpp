#include "telemetry/RavuTelemetryValue.h"

#include <cmath>

namespace ravu {
namespace {

constexpr double kInt64Low = -9223372036854775808.0;  // -2^63, exact as a double
constexpr double kInt64High = 9223372036854775808.0;  // 2^63, the first double beyond

}  // namespace

JsonValue JsonCoder<RavuTelemetryValue>::encode(const RavuTelemetryValue& value) {
    return std::visit(
        [](const auto& content) -> JsonValue {
            using Content = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<Content, double>) {
                return JsonCoder<double>::encode(content);  // refuses what JSON cannot hold
            } else {
                return content;
            }
        },
        value.value);
}

RavuTelemetryValue JsonCoder<RavuTelemetryValue>::decode(const JsonValue& value, const CodingPath& path) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) {
        try {
            return decodeSignedInteger(value, path, INT64_MIN, INT64_MAX);
        } catch (const DecodingError&) {
            // A literal such as 55555555555555551.5 names a whole double; it is written back
            // as a whole number, so it reads as the integer it is, as that writing will.
            const double number = JsonCoder<double>::decode(value, path);
            if (std::trunc(number) == number && number >= kInt64Low && number < kInt64High) {
                return static_cast<std::int64_t>(number);
            }
            return number;
        }
    }
    // Anything else fails as the string attempt does.
    return JsonCoder<std::string>::decode(value, path);
}

JsonValue JsonCoder<RavuTelemetryProperties>::encode(const RavuTelemetryProperties& properties) {
    JsonValue object = JsonValue::object();
    for (const auto& [key, value] : properties) object[key] = JsonCoder<RavuTelemetryValue>::encode(value);
    return object;
}

RavuTelemetryProperties JsonCoder<RavuTelemetryProperties>::decode(const JsonValue& value, const CodingPath& path) {
    if (!value.is_object()) throwDecoding(DecodingErrorKind::typeMismatch, path, coding_text::kWrongType);
    RavuTelemetryProperties properties;
    for (const auto& [key, member] : value.items()) {
        if (member.is_null()) throwDecoding(DecodingErrorKind::valueNotFound, path.key(key), coding_text::kValueNull);
        properties.emplace(key, JsonCoder<RavuTelemetryValue>::decode(member, path.key(key)));
    }
    return properties;
}

}  // namespace ravu
