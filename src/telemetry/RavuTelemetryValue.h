#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "core/support/JsonCoding.h"

namespace ravu {

// The value of one analytics property. In JSON a bare value, never an object.
struct RavuTelemetryValue {
    using Storage = std::variant<std::string, std::int64_t, double, bool>;

    RavuTelemetryValue(std::string text) : value(std::move(text)) {}
    RavuTelemetryValue(const char* text) : value(std::string(text)) {}
    RavuTelemetryValue(std::int64_t number) : value(number) {}
    RavuTelemetryValue(int number) : value(std::int64_t{number}) {}
    RavuTelemetryValue(double number) : value(number) {}
    RavuTelemetryValue(bool flag) : value(flag) {}

    friend bool operator==(const RavuTelemetryValue&, const RavuTelemetryValue&) = default;

    Storage value;
};

using RavuTelemetryProperties = std::map<std::string, RavuTelemetryValue>;

// Reading tries a boolean, then an integer, then any number, then a string; the first that
// fits decides the case.
template <>
struct JsonCoder<RavuTelemetryValue> {
    static JsonValue encode(const RavuTelemetryValue& value);
    static RavuTelemetryValue decode(const JsonValue& value, const CodingPath& path);
};

template <>
struct JsonCoder<RavuTelemetryProperties> {
    static JsonValue encode(const RavuTelemetryProperties& properties);
    static RavuTelemetryProperties decode(const JsonValue& value, const CodingPath& path);
};

}  // namespace ravu
