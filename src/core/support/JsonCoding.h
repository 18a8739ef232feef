#pragma once

// Checked JSON coding on top of nlohmann_json. Every type that travels as JSON has a
// JsonCoder<T> with `encode` (value to JSON, throws EncodingError) and `decode` (JSON to value,
// throws DecodingError with the coding path). Readers never narrow silently: 65536 is not a
// 16-bit port, 80.5 is not an integer, "80" is not a number.

#include <cmath>
#include <concepts>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/Base64.h"
#include "core/support/Bytes.h"
#include "core/support/CodingErrors.h"
#include "core/support/StringEnum.h"
#include "core/support/Uuid.h"

namespace ravu {

using JsonValue = nlohmann::json;

template <class T>
struct JsonCoder;

[[noreturn]] void throwDecoding(DecodingErrorKind kind, const CodingPath& path, std::string_view description);

// Compact UTF-8 JSON text; text that is not valid UTF-8 makes it throw EncodingError.
std::string dumpJson(const JsonValue& value);
// Throws DecodingError (dataCorrupted) when the text is not JSON, or nests arrays and objects
// deeper than `maxNestingDepth` (a top-level object is one level). A number literal that names a
// whole number within 64 bits, whatever its form ("2.0", "1e3"), is kept as that integer, but for
// a negative zero ("-0", "-0.0"), kept as the double -0.0 so that a double keeps its sign; any
// other number, an integer beyond 64 bits included, is kept as the nearest double.
JsonValue parseJson(std::string_view text, std::size_t maxNestingDepth = std::numeric_limits<std::size_t>::max());
// The double -0.0, which integer readers take as 0. Besides "-0" and "-0.0" it is what a negative
// literal too small for a double ("-1e-400") rounds to; such a literal reads as 0 too.
bool isNegativeZero(const JsonValue& value);
// Whether `value` nests arrays and objects deeper than `limit` levels.
bool nestsDeeperThan(const JsonValue& value, std::size_t limit);

template <class T>
JsonValue encodeJson(const T& value) {
    return JsonCoder<T>::encode(value);
}

template <class T>
T decodeJson(const JsonValue& value, const CodingPath& path) {
    return JsonCoder<T>::decode(value, path);
}

template <class T>
std::string encodeJsonText(const T& value) {
    return dumpJson(encodeJson(value));
}

template <class T>
T decodeJsonText(std::string_view text) {
    return decodeJson<T>(parseJson(text), CodingPath{});
}

// --- scalars ---------------------------------------------------------------------------------

template <>
struct JsonCoder<bool> {
    static JsonValue encode(bool value) { return value; }
    static bool decode(const JsonValue& value, const CodingPath& path);
};

template <>
struct JsonCoder<std::string> {
    static JsonValue encode(const std::string& value) { return value; }
    static std::string decode(const JsonValue& value, const CodingPath& path);
};

template <>
struct JsonCoder<double> {
    static JsonValue encode(double value);
    static double decode(const JsonValue& value, const CodingPath& path);
};

// Reads a JSON integer in [min, max]; a double is refused (but for -0.0, read as 0), since
// parseJson keeps every other whole number within 64 bits as an integer and a double may have
// rounded.
std::int64_t decodeSignedInteger(const JsonValue& value, const CodingPath& path, std::int64_t min, std::int64_t max);
std::uint64_t decodeUnsignedInteger(const JsonValue& value, const CodingPath& path, std::uint64_t max);

template <std::integral T>
requires(!std::same_as<T, bool>) struct JsonCoder<T> {
    static JsonValue encode(T value) { return value; }
    static T decode(const JsonValue& value, const CodingPath& path) {
        if constexpr (std::is_signed_v<T>) {
            return static_cast<T>(
                decodeSignedInteger(value, path, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        } else {
            return static_cast<T>(decodeUnsignedInteger(value, path, std::numeric_limits<T>::max()));
        }
    }
};

template <>
struct JsonCoder<Uuid> {
    static JsonValue encode(const Uuid& value) { return value.toString(); }
    static Uuid decode(const JsonValue& value, const CodingPath& path);
};

// Bytes travel as standard base64 text.
template <>
struct JsonCoder<Bytes> {
    static JsonValue encode(const Bytes& value) { return base64Encode(value); }
    static Bytes decode(const JsonValue& value, const CodingPath& path);
};

template <StringEnum E>
struct JsonCoder<E> {
    static JsonValue encode(E value) { return std::string(rawValue(value)); }
    static E decode(const JsonValue& value, const CodingPath& path) {
        const auto raw = JsonCoder<std::string>::decode(value, path);
        if (const auto parsed = enumFromRaw<E>(raw)) return *parsed;
        throwDecoding(DecodingErrorKind::dataCorrupted, path, coding_text::kUnknownCase);
    }
};

template <class T>
struct JsonCoder<std::vector<T>> {
    static JsonValue encode(const std::vector<T>& values) {
        JsonValue array = JsonValue::array();
        for (const auto& element : values) array.push_back(JsonCoder<T>::encode(element));
        return array;
    }
    static std::vector<T> decode(const JsonValue& value, const CodingPath& path) {
        if (!value.is_array()) throwDecoding(DecodingErrorKind::typeMismatch, path, coding_text::kWrongType);
        std::vector<T> out;
        out.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            const auto& element = value[i];
            if (element.is_null())
                throwDecoding(DecodingErrorKind::valueNotFound, path.index(i), coding_text::kValueNull);
            out.push_back(JsonCoder<T>::decode(element, path.index(i)));
        }
        return out;
    }
};

// --- records ---------------------------------------------------------------------------------

// Reads the members of one JSON object by field name; members that name no field are ignored.
class JsonObjectReader {
public:
    // Throws typeMismatch when `value` is not an object.
    JsonObjectReader(const JsonValue& value, const CodingPath& path);

    // Missing fails with keyNotFound, null with valueNotFound.
    template <class T>
    T required(std::string_view key) const {
        return JsonCoder<T>::decode(requiredMember(key), m_path.key(key));
    }

    // Missing or null gives absent.
    template <class T>
    std::optional<T> optional(std::string_view key) const {
        const JsonValue* member = find(key);
        if (member == nullptr || member->is_null()) return std::nullopt;
        return JsonCoder<T>::decode(*member, m_path.key(key));
    }

    // Missing or null gives the fallback; a present value must still decode.
    template <class T>
    T valueOr(std::string_view key, T fallback) const {
        auto value = optional<T>(key);
        return value ? std::move(*value) : std::move(fallback);
    }

    const JsonValue* find(std::string_view key) const;
    const JsonValue& requiredMember(std::string_view key) const;
    const CodingPath& path() const { return m_path; }

private:
    const JsonValue& m_object;
    CodingPath m_path;
};

// Leaves an absent optional out of the object; never writes null.
template <class T>
void putOptional(JsonValue& object, std::string_view key, const std::optional<T>& value) {
    if (value) object[std::string(key)] = JsonCoder<T>::encode(*value);
}

// Builds a record's object member by member. Cheaper than a braced initializer list, which
// makes a temporary array per member and copies it.
class JsonObjectWriter {
public:
    template <class T>
    JsonObjectWriter& field(std::string_view key, const T& value) {
        m_object.emplace(key, JsonCoder<T>::encode(value));
        return *this;
    }

    // An absent value is left out; never written as null.
    template <class T>
    JsonObjectWriter& optionalField(std::string_view key, const std::optional<T>& value) {
        if (value) field(key, *value);
        return *this;
    }

    JsonValue take() { return std::move(m_object); }

private:
    JsonValue m_object = JsonValue::object();
};

// --- unions ----------------------------------------------------------------------------------

// The one member of a union's object that bears a case name. Other members are ignored; none or
// two case names fail with typeMismatch "Invalid number of keys found, expected one.".
struct JsonUnionMember {
    std::size_t caseIndex;
    std::string_view caseName;
    const JsonValue& value;
};

JsonUnionMember readUnionMember(const JsonValue& value, const CodingPath& path,
                                std::span<const std::string_view> caseNames);

// {"<caseName>": <payload object>}
JsonValue encodeUnionCase(std::string_view caseName, JsonValue payloadObject);

}  // namespace ravu
