/*
 * Turns JSON text into a value tree and the tree into typed values, and back. parseJson runs
 * nlohmann's SAX parser through a builder that limits nesting and stores whole numbers as integers
 * however they were written. The integer decoders rely on that, as the only double they accept is
 * negative zero. Decoders test for null first, then for the type, then for range or format, so a
 * null is reported as valueNotFound and not as a type mismatch.
 */
#include "core/support/JsonCoding.h"

#include <algorithm>
#include <charconv>

namespace ravu {

void throwDecoding(DecodingErrorKind kind, const CodingPath& path, std::string_view description) {
    throw DecodingError(kind, path, description);
}

std::string dumpJson(const JsonValue& value) {
    try {
        // Strict handling makes nlohmann throw on ill-formed UTF-8 instead of replacing or
        // dropping bytes. The -1 gives compact output, and false leaves non-ASCII characters
        // unescaped.
        return value.dump(-1, ' ', false, JsonValue::error_handler_t::strict);
    } catch (const nlohmann::json::type_error&) {
        throw EncodingError("Text that is not valid UTF-8 cannot be encoded.");
    }
}

namespace {

// The whole number a number literal names, when it names one within 64 bits ("2.0", "0e5";
// "25e-1" is not one, and neither is a negative zero, which stays a double so that it keeps its
// sign); absent otherwise. Worked out on the digits, not on a rounded double.
std::optional<JsonValue> wholeNumberOf(std::string_view literal) {
    // The number is held as a digit string times a power of ten. "2.50e1" gives digits "250" and
    // exponent 1 - 2 = -1; dropping the trailing zero leaves "25" and 0, so the result is 25.
    const bool negative = literal.starts_with('-');
    if (negative) literal.remove_prefix(1);
    const std::size_t exponentAt = literal.find_first_of("eE");
    std::int64_t exponent = 0;
    if (exponentAt != std::string_view::npos) {
        std::string_view written = literal.substr(exponentAt + 1);
        const bool down = written.starts_with('-');
        if (written.starts_with('-') || written.starts_with('+')) written.remove_prefix(1);
        // Capping at each step keeps an exponent with very many digits from overflowing the 64-bit
        // counter.
        for (const char digit : written) exponent = std::min<std::int64_t>(exponent * 10 + (digit - '0'), 1'000'000);
        if (down) exponent = -exponent;
    }
    const std::string_view mantissa = literal.substr(0, exponentAt);
    const std::size_t point = mantissa.find('.');
    std::string digits(mantissa.substr(0, point));
    if (point != std::string_view::npos) {
        const std::string_view fraction = mantissa.substr(point + 1);
        digits += fraction;
        exponent -= static_cast<std::int64_t>(fraction.size());
    }
    // When the digits are all zero, find_first_not_of gives npos, so min erases the whole string
    // and the empty case below handles it as zero.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    // Trailing zeros move into the exponent, so "10e-1" becomes 1 with exponent 0 and counts as
    // whole.
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (digits.empty()) return negative ? std::nullopt : std::optional(JsonValue(std::uint64_t{0}));
    // With trailing zeros gone, a negative exponent means a real fractional part. The largest
    // unsigned 64-bit value, 18446744073709551615, has 20 digits; the bound also keeps append from
    // building a huge string for "1e1000000". Numbers of 20 digits that are still too large fail
    // in from_chars.
    if (exponent < 0 || static_cast<std::int64_t>(digits.size()) + exponent > 20) return std::nullopt;
    digits.append(static_cast<std::size_t>(exponent), '0');
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (!negative) return JsonValue(magnitude);
    // A negative number may reach 2^63, one more than the largest positive int64. That magnitude
    // cannot be negated as an int64, so min() is given directly.
    constexpr std::uint64_t kLargestNegated = std::uint64_t{1} << 63;
    if (magnitude > kLargestNegated) return std::nullopt;
    return JsonValue(magnitude == kLargestNegated ? std::numeric_limits<std::int64_t>::min()
                                                  : -static_cast<std::int64_t>(magnitude));
}

// nlohmann's own tree builder, with a nesting limit and whole numbers kept exact.
class LimitedTreeBuilder {
public:
    using Builder = nlohmann::detail::json_sax_dom_parser<JsonValue>;

    // Passing false stops the inner builder from throwing; a syntax error makes a callback return
    // false instead.
    LimitedTreeBuilder(JsonValue& root, std::size_t maxDepth) : m_builder(root, false), m_maxDepth(maxDepth) {}

    bool null() { return m_builder.null(); }
    bool boolean(bool value) { return m_builder.boolean(value); }
    // The library reads the literal "-0" as the integer 0; it is kept as the double -0.0, as
    // "-0.0" is (integer readers take either as 0).
    bool number_integer(JsonValue::number_integer_t value) {
        // A plain 0 arrives through number_unsigned, so a zero here comes from "-0".
        if (value == 0) return m_builder.number_float(-0.0, "-0");
        return m_builder.number_integer(value);
    }
    bool number_unsigned(JsonValue::number_unsigned_t value) { return m_builder.number_unsigned(value); }
    // Called for literals with a fraction or exponent, and for integers beyond 64 bits. "3.0" is
    // stored as unsigned 3 and "-3.0" as signed -3, while "2.5" and "18446744073709551616" stay
    // doubles.
    bool number_float(JsonValue::number_float_t value, const JsonValue::string_t& literal) {
        const auto whole = wholeNumberOf(literal);
        if (!whole) return m_builder.number_float(value, literal);
        if (whole->is_number_unsigned()) return m_builder.number_unsigned(whole->get<std::uint64_t>());
        return m_builder.number_integer(whole->get<std::int64_t>());
    }
    bool string(JsonValue::string_t& value) { return m_builder.string(value); }
    bool binary(JsonValue::binary_t& value) { return m_builder.binary(value); }
    // enter() runs first, so a container beyond the limit stops the parse before it is built.
    bool start_object(std::size_t size) { return enter() && m_builder.start_object(size); }
    bool key(JsonValue::string_t& value) { return m_builder.key(value); }
    bool end_object() {
        --m_depth;
        return m_builder.end_object();
    }
    bool start_array(std::size_t size) { return enter() && m_builder.start_array(size); }
    bool end_array() {
        --m_depth;
        return m_builder.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        return m_builder.parse_error(position, token, error);
    }

private:
    // With a limit of 2, [[1]] passes, while the third bracket of [[[1]]] raises m_depth to 3 and
    // fails. With 0 only scalars pass. The end callbacks give the level back, so siblings do not
    // add up.
    bool enter() { return ++m_depth <= m_maxDepth; }

    Builder m_builder;
    const std::size_t m_maxDepth;
    std::size_t m_depth = 0;
};

}  // namespace

JsonValue parseJson(std::string_view text, std::size_t maxNestingDepth) {
    // nlohmann's lexer takes a NUL byte for the end of input and would ignore whatever follows;
    // a raw NUL is never valid JSON (inside strings it must be escaped).
    if (text.find('\0') != std::string_view::npos) {
        throwDecoding(DecodingErrorKind::dataCorrupted, CodingPath{}, coding_text::kNotValidJson);
    }
    JsonValue value;
    LimitedTreeBuilder builder(value, maxNestingDepth);
    // Bad syntax and too deep nesting both end here, with the same error and an empty path.
    if (!JsonValue::sax_parse(text.begin(), text.end(), &builder)) {
        throwDecoding(DecodingErrorKind::dataCorrupted, CodingPath{}, coding_text::kNotValidJson);
    }
    return value;
}

bool isNegativeZero(const JsonValue& value) {
    // The two zeros compare equal, so only signbit tells -0.0 from 0.0.
    return value.is_number_float() && value.get<double>() == 0.0 && std::signbit(value.get<double>());
}

// Counts levels as LimitedTreeBuilder does: [] is deeper than 0 but not than 1. Testing for 0
// before subtracting keeps limit from wrapping round and bounds the recursion.
bool nestsDeeperThan(const JsonValue& value, std::size_t limit) {
    if (!value.is_structured()) return false;
    if (limit == 0) return true;
    for (const auto& element : value) {
        if (nestsDeeperThan(element, limit - 1)) return true;
    }
    return false;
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
    // nlohmann would write NaN and infinities as null, silently changing the value.
    if (!std::isfinite(value)) throw EncodingError("A number that is not finite cannot be encoded.");
    return value;
}

double JsonCoder<double>::decode(const JsonValue& value, const CodingPath& path) {
    requireNotNull(value, path);
    if (!value.is_number()) wrongType(path);
    // Integers are accepted too; beyond 2^53 they may be rounded.
    return value.get<double>();
}

std::int64_t decodeSignedInteger(const JsonValue& value, const CodingPath& path, std::int64_t min, std::int64_t max) {
    requireNotNull(value, path);
    if (!value.is_number()) wrongType(path);
    // is_number_integer is also true for unsigned values, so these are handled first. The
    // comparison is unsigned because a number above 2^63 - 1 would turn negative if it were cast
    // beforehand.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(max)) outOfRange(path);
        return static_cast<std::int64_t>(number);
    }
    if (isNegativeZero(value)) return 0;
    if (!value.is_number_integer()) outOfRange(path);  // not whole, or beyond 64 bits
    const auto number = value.get<std::int64_t>();
    if (number < min || number > max) outOfRange(path);
    return number;
}

std::uint64_t decodeUnsignedInteger(const JsonValue& value, const CodingPath& path, std::uint64_t max) {
    requireNotNull(value, path);
    if (!value.is_number()) wrongType(path);
    // parseJson stores whole numbers from 0 up as unsigned, "7.0" included, so they are taken
    // here.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > max) outOfRange(path);
        return number;
    }
    if (!isNegativeZero(value)) outOfRange(path);  // a negative number, not whole, or beyond 64 bits
    return 0;
}

Uuid JsonCoder<Uuid>::decode(const JsonValue& value, const CodingPath& path) {
    // The string decoder makes the null and type checks, so only a malformed string gets the UUID
    // error.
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

// A member that is present but null gives a non-null pointer, so callers can tell it from an
// absent one.
const JsonValue* JsonObjectReader::find(std::string_view key) const {
    const auto it = m_object.find(key);
    return it == m_object.end() ? nullptr : &*it;
}

// An absent member and a null one give different error kinds, both with the key added to the path.
const JsonValue& JsonObjectReader::requiredMember(std::string_view key) const {
    const JsonValue* member = find(key);
    if (member == nullptr) throwDecoding(DecodingErrorKind::keyNotFound, m_path.key(key), coding_text::kKeyNotFound);
    if (member->is_null()) throwDecoding(DecodingErrorKind::valueNotFound, m_path.key(key), coding_text::kValueNull);
    return *member;
}

// Finds the single member named in caseNames and tells which it is. Unknown keys are skipped, so
// one known key beside an unknown one is accepted, while no known key or two of them are a
// typeMismatch. A null payload still counts as found.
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

// Builds the one-key object that readUnionMember takes apart.
JsonValue encodeUnionCase(std::string_view caseName, JsonValue payloadObject) {
    JsonValue object = JsonValue::object();
    object.emplace(caseName, std::move(payloadObject));
    return object;
}

}  // namespace ravu
