#include "core/support/JsonCoding.h"

namespace ravu {

void throwDecoding(DecodingErrorKind kind, const CodingPath& path, std::string_view description) {
    throw DecodingError(kind, path, description);
}

std::string dumpJson(const JsonValue& value) {
    try {
        return value.dump(-1, ' ', false, JsonValue::error_handler_t::strict);
    } catch (const nlohmann::json::type_error&) {
        throw EncodingError("Text that is not valid UTF-8 cannot be encoded.");
    }
}

JsonValue parseJson(std::string_view text) {
    // nlohmann's lexer takes a NUL byte for the end of input and would ignore whatever follows;
    // a raw NUL is never valid JSON (inside strings it must be escaped).
    if (text.find('\0') != std::string_view::npos) {
        throwDecoding(DecodingErrorKind::dataCorrupted, CodingPath{}, coding_text::kNotValidJson);
    }
    JsonValue value = JsonValue::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) throwDecoding(DecodingErrorKind::dataCorrupted, CodingPath{}, coding_text::kNotValidJson);
    return value;
}

namespace {

void requireNotNull(const JsonValue& value, const CodingPath& path) {
    if (value.is_null()) throwDecoding(DecodingErrorKind::valueNotFound, path, coding_text::kValueNull);
}

[[noreturn]] void wrongType(const CodingPath& path) {
    throwDecoding(DecodingErrorKind::typeMismatch, path, coding_text::kWrongType);
}

[[noreturn]] void outOfRange(const CodingPath& path) {
    throwDecoding(DecodingErrorKind::dataCorrupted, path, coding_text::kNumberOutOfRange);
}

// A float such as 2.0 or 1e2 still names a whole number; 80.5 does not.
double integralFloat(const JsonValue& value, const CodingPath& path) {
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::trunc(number) != number) outOfRange(path);
    return number;
}

}  // namespace

bool JsonCoder<bool>::decode(const JsonValue& value, const CodingPath& path) {
    requireNotNull(value, path);
    if (!value.is_boolean()) wrongType(path);
    return value.get<bool>();
}

std::string JsonCoder<std::string>::decode(const JsonValue& value, const CodingPath& path) {
    requireNotNull(value, path);
    if (!value.is_string()) wrongType(path);
    return value.get<std::string>();
}

JsonValue JsonCoder<double>::encode(double value) {
    if (!std::isfinite(value)) throw EncodingError("A number that is not finite cannot be encoded.");
    return value;
}

double JsonCoder<double>::decode(const JsonValue& value, const CodingPath& path) {
    requireNotNull(value, path);
    if (!value.is_number()) wrongType(path);
    return value.get<double>();
}

std::int64_t decodeSignedInteger(const JsonValue& value, const CodingPath& path, std::int64_t min, std::int64_t max) {
    requireNotNull(value, path);
    if (!value.is_number()) wrongType(path);
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(max)) outOfRange(path);
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < min || number > max) outOfRange(path);
        return number;
    }
    const double number = integralFloat(value, path);
    // 2^63 is exactly representable as a double; anything at or above it is out of range.
    if (number < static_cast<double>(min) || number >= -static_cast<double>(std::numeric_limits<std::int64_t>::min()) ||
        number > static_cast<double>(max)) {
        outOfRange(path);
    }
    return static_cast<std::int64_t>(number);
}

std::uint64_t decodeUnsignedInteger(const JsonValue& value, const CodingPath& path, std::uint64_t max) {
    requireNotNull(value, path);
    if (!value.is_number()) wrongType(path);
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > max) outOfRange(path);
        return number;
    }
    if (value.is_number_integer()) outOfRange(path);  // nlohmann stores only negatives as signed
    const double number = integralFloat(value, path);
    if (number < 0 || number >= 18446744073709551616.0 || number > static_cast<double>(max)) outOfRange(path);
    return static_cast<std::uint64_t>(number);
}

Uuid JsonCoder<Uuid>::decode(const JsonValue& value, const CodingPath& path) {
    const auto text = JsonCoder<std::string>::decode(value, path);
    if (const auto uuid = Uuid::parse(text)) return *uuid;
    throwDecoding(DecodingErrorKind::dataCorrupted, path, coding_text::kInvalidUuid);
}

Bytes JsonCoder<Bytes>::decode(const JsonValue& value, const CodingPath& path) {
    const auto text = JsonCoder<std::string>::decode(value, path);
    if (auto bytes = base64Decode(text)) return std::move(*bytes);
    throwDecoding(DecodingErrorKind::dataCorrupted, path, coding_text::kInvalidBase64);
}

JsonObjectReader::JsonObjectReader(const JsonValue& value, const CodingPath& path) : m_object(value), m_path(path) {
    requireNotNull(value, path);
    if (!value.is_object()) wrongType(path);
}

const JsonValue* JsonObjectReader::find(std::string_view key) const {
    const auto it = m_object.find(key);
    return it == m_object.end() ? nullptr : &*it;
}

const JsonValue& JsonObjectReader::requiredMember(std::string_view key) const {
    const JsonValue* member = find(key);
    if (member == nullptr) throwDecoding(DecodingErrorKind::keyNotFound, m_path.key(key), coding_text::kKeyNotFound);
    if (member->is_null()) throwDecoding(DecodingErrorKind::valueNotFound, m_path.key(key), coding_text::kValueNull);
    return *member;
}

JsonUnionMember readUnionMember(const JsonValue& value, const CodingPath& path,
                                std::span<const std::string_view> caseNames) {
    requireNotNull(value, path);
    if (!value.is_object()) wrongType(path);
    const JsonValue* found = nullptr;
    std::size_t foundIndex = 0;
    for (std::size_t i = 0; i < caseNames.size(); ++i) {
        const auto it = value.find(caseNames[i]);
        if (it == value.end()) continue;
        if (found != nullptr) throwDecoding(DecodingErrorKind::typeMismatch, path, coding_text::kInvalidNumberOfKeys);
        found = &*it;
        foundIndex = i;
    }
    if (found == nullptr) throwDecoding(DecodingErrorKind::typeMismatch, path, coding_text::kInvalidNumberOfKeys);
    return {foundIndex, caseNames[foundIndex], *found};
}

JsonValue encodeUnionCase(std::string_view caseName, JsonValue payloadObject) {
    JsonValue object = JsonValue::object();
    object.emplace(caseName, std::move(payloadObject));
    return object;
}

}  // namespace ravu
