/*
 * Checks the JSON layer from text to typed values and back. parseJson turns text into a JsonValue,
 * decodeJsonText and JsonObjectReader read C++ values out of it, and encodeJsonText and dumpJson
 * write text again. Failures are told apart by DecodingErrorKind: typeMismatch for the wrong JSON
 * type, valueNotFound for null, keyNotFound for a missing member, and dataCorrupted for a value
 * that does not fit or text that is not JSON. A CodingPath follows the reader down through nested
 * values, so an error can say where it happened.
 */
#include <gtest/gtest.h>

#include "core/support/JsonCoding.h"
#include "testing/CodingTestSupport.h"

namespace ravu {
namespace {

enum class Fruit { apple, pear };
}  // namespace
// The unnamed namespace is closed before this and opened again after it, because a template may
// only be specialized in a namespace that encloses it.
template <>
struct EnumNames<Fruit> {
    // Position is the only link between a name and its enumerator: index 1 is "pear" and
    // Fruit::pear is 1. Reordering one list without the other would swap the names.
    static constexpr std::array<std::string_view, 2> names = {"apple", "pear"};
};
namespace {

using ravu::testing::decodeFailure;

TEST(JsonCoding, IntegersRefuseOutOfRangeAndNonIntegralNumbers) {
    EXPECT_EQ(decodeJsonText<std::uint16_t>("65535"), 65535);
    EXPECT_EQ(decodeJsonText<std::uint16_t>("0"), 0);
    EXPECT_EQ(decodeJsonText<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(decodeJsonText<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(decodeJsonText<std::int64_t>("2.0"), 2);  // a whole number written as a float

    // A number of the wrong size or with a fraction is dataCorrupted, while a value that is no
    // number at all is typeMismatch. 1e10 is whole but above 65535, so it fails for its range and
    // not for its exponent.
    const std::pair<std::string_view, DecodingErrorKind> uint16Failures[] = {
        {"65536", DecodingErrorKind::dataCorrupted}, {"-1", DecodingErrorKind::dataCorrupted},
        {"80.5", DecodingErrorKind::dataCorrupted},  {"1e10", DecodingErrorKind::dataCorrupted},
        {"\"80\"", DecodingErrorKind::typeMismatch}, {"true", DecodingErrorKind::typeMismatch},
        {"null", DecodingErrorKind::valueNotFound},
    };
    for (const auto& [text, kind] : uint16Failures) {
        EXPECT_EQ(decodeFailure<std::uint16_t>(text).kind(), kind) << text;
    }
    // This is one more than the largest int64, so a cast that wrapped around would give the
    // smallest one.
    EXPECT_EQ(decodeFailure<std::int64_t>("9223372036854775808").kind(), DecodingErrorKind::dataCorrupted);
    EXPECT_EQ(decodeFailure<std::int64_t>("9.3e18").kind(), DecodingErrorKind::dataCorrupted);
    EXPECT_EQ(decodeFailure<std::uint64_t>("-1").kind(), DecodingErrorKind::dataCorrupted);
    // Written out, this is 18446744073709552000, which is 385 above the largest uint64.
    EXPECT_EQ(decodeFailure<std::uint64_t>("1.8446744073709552e19").kind(), DecodingErrorKind::dataCorrupted);
}

// Whatever form a literal takes, an integer field accepts exactly the whole numbers in its range:
// the library keeps integers beyond 64 bits, and forms such as 2.0 or 1e2, as doubles, which
// round (-9223372036854775809 would otherwise read as the smallest int64).
TEST(JsonCoding, IntegersAcceptExactlyTheWholeNumbersInRangeInAnyForm) {
    // The exponent has to be applied to the digits as written. In -92233720368547758.08e2 it moves
    // the point two places and gives exactly the smallest int64, but a double of that size cannot
    // hold the .08. A zero stays zero under any exponent, so 0.000e99999 is 0 and not an overflow.
    const std::pair<std::string_view, std::int64_t> signedValues[] = {
        {"-0", 0},
        {"-0.0", 0},
        {"1e2", 100},
        {"1.5e1", 15},
        {"2500e-2", 25},
        {"-9223372036854775808.0", std::numeric_limits<std::int64_t>::min()},
        {"-92233720368547758.08e2", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775807e0", std::numeric_limits<std::int64_t>::max()},
        {"0.000e99999", 0},
    };
    for (const auto& [text, value] : signedValues) EXPECT_EQ(decodeJsonText<std::int64_t>(text), value) << text;
    const std::pair<std::string_view, std::uint64_t> unsignedValues[] = {
        {"-0", 0},
        {"-0.0e5", 0},
        {"18446744073709551615.000", std::numeric_limits<std::uint64_t>::max()},
        {"1844674407370955161.5e1", std::numeric_limits<std::uint64_t>::max()},
    };
    for (const auto& [text, value] : unsignedValues) EXPECT_EQ(decodeJsonText<std::uint64_t>(text), value) << text;
    EXPECT_EQ(decodeJsonText<std::uint8_t>("-0"), 0);

    // Several of these look valid once rounded to a double: 3.0000000000000001 becomes 3.0, 1e-400
    // becomes 0, and -9223372036854775808.5 becomes the smallest int64. They must still be
    // refused, so the check cannot rest on the double alone.
    for (const auto text : {"-9223372036854775809", "-9223372036854775808.5", "9223372036854775807.5",
                            "3.0000000000000001", "1e-400", "-1e19", "1e99999"}) {
        EXPECT_EQ(decodeFailure<std::int64_t>(text).kind(), DecodingErrorKind::dataCorrupted) << text;
    }
    for (const auto text : {"18446744073709551616", "18446744073709551615.5", "-1.0", "1e20"}) {
        EXPECT_EQ(decodeFailure<std::uint64_t>(text).kind(), DecodingErrorKind::dataCorrupted) << text;
    }
    // Doubles still take every number.
    EXPECT_EQ(decodeJsonText<double>("-9223372036854775809"), -9223372036854775808.0);
    EXPECT_EQ(decodeJsonText<double>("2.0"), 2.0);
}

TEST(JsonCoding, DoublesAcceptAnyNumberAndRefuseToEncodeNonFinite) {
    EXPECT_EQ(decodeJsonText<double>("2"), 2.0);
    EXPECT_EQ(decodeJsonText<double>("18446744073709551615"), 18446744073709551615.0);
    EXPECT_EQ(decodeJsonText<double>("-0.25"), -0.25);
    EXPECT_EQ(decodeFailure<double>("\"1\"").kind(), DecodingErrorKind::typeMismatch);
    // JSON has no form for these values, and nlohmann would write null in their place, which would
    // lose the number without an error. The vector below shows that the refusal also reaches
    // elements inside a container.
    EXPECT_THROW(encodeJsonText(std::numeric_limits<double>::quiet_NaN()), EncodingError);
    EXPECT_THROW(encodeJsonText(std::numeric_limits<double>::infinity()), EncodingError);
    EXPECT_THROW(encodeJsonText(std::vector<double>{1.0, -std::numeric_limits<double>::infinity()}), EncodingError);
    // The sum is 0.30000000000000004, not 0.3, so it comes back equal only if the encoder writes
    // enough digits (17 here).
    const double tricky = 0.1 + 0.2;
    EXPECT_EQ(decodeJsonText<double>(encodeJsonText(tricky)), tricky);
}

// Whole literals read as integers, but an integer has no negative zero: a double keeps its sign
// of zero through a decode and a re-encode, while an integer field still takes it as 0.
TEST(JsonCoding, ADoubleKeepsTheSignOfZero) {
    for (const auto text : {"-0", "-0.0", "-0e3", "-0.000E-2"}) {
        const double value = decodeJsonText<double>(text);
        // 0.0 == -0.0 is true, so the comparison alone would not notice a lost sign; signbit tells
        // the two apart.
        EXPECT_TRUE(value == 0.0 && std::signbit(value)) << text;
        EXPECT_EQ(encodeJsonText(value), "-0.0") << text;
        EXPECT_EQ(decodeJsonText<std::int32_t>(text), 0) << text;
        EXPECT_EQ(decodeJsonText<std::uint16_t>(text), 0) << text;
    }
    for (const auto text : {"0", "0.0", "0e3"}) EXPECT_FALSE(std::signbit(decodeJsonText<double>(text))) << text;
    EXPECT_TRUE(std::signbit(decodeJsonText<std::vector<double>>(encodeJsonText(std::vector{-0.0, 1.0}))[0]));
}

TEST(JsonCoding, BooleansStringsBytesAndUuids) {
    EXPECT_TRUE(decodeJsonText<bool>("true"));
    EXPECT_EQ(decodeFailure<bool>("1").kind(), DecodingErrorKind::typeMismatch);
    EXPECT_EQ(decodeFailure<std::string>("1").kind(), DecodingErrorKind::typeMismatch);
    EXPECT_EQ(decodeJsonText<Bytes>("\"\""), Bytes{});
    // Bytes travel as Base64 text: A, Q, I, D are the 6-bit values 0, 16, 8, 3, which together
    // make the bytes 1, 2, 3. The * below is outside that alphabet, so the string has the right
    // JSON type but corrupt content.
    EXPECT_EQ(decodeJsonText<Bytes>("\"AQID\""), (Bytes{1, 2, 3}));
    EXPECT_EQ(decodeFailure<Bytes>("\"AQ*D\"").kind(), DecodingErrorKind::dataCorrupted);
    EXPECT_EQ(encodeJsonText(Bytes{1, 2, 3}), "\"AQID\"");
    // Lower-case digits are accepted but upper-case ones are written, so a UUID's text may change
    // through a decode and re-encode while its value does not.
    const auto uuid = decodeJsonText<Uuid>("\"e621e1f8-c36c-495a-93fc-0c247a3e6e5f\"");
    EXPECT_EQ(encodeJsonText(uuid), "\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\"");
    EXPECT_EQ(decodeFailure<Uuid>("\"not-a-uuid\"").kind(), DecodingErrorKind::dataCorrupted);
}

TEST(JsonCoding, EnumerationsMatchRawStringsExactly) {
    EXPECT_EQ(decodeJsonText<Fruit>("\"pear\""), Fruit::pear);
    // Matching is case-sensitive. An unknown name is an error when decoding, while enumFromRaw
    // reports it as nullopt and leaves the choice to its caller.
    EXPECT_EQ(decodeFailure<Fruit>("\"Pear\"").kind(), DecodingErrorKind::dataCorrupted);
    EXPECT_EQ(encodeJsonText(Fruit::apple), "\"apple\"");
    EXPECT_EQ(enumFromRaw<Fruit>("APPLE"), std::nullopt);
    EXPECT_EQ(allCases<Fruit>(), (std::array{Fruit::apple, Fruit::pear}));
}

TEST(JsonCoding, ErrorsCarryThePathAndNeverQuoteTheInput) {
    const auto error = decodeFailure<std::vector<Fruit>>(R"(["apple","secret text"])");
    // An array index goes into the path as text, counted from 0, so "1" is the second element.
    EXPECT_EQ(error.codingPath(), std::vector<std::string>{"1"});
    EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos);

    const JsonValue value = parseJson(R"({"outer":{"inner":"typed words"}})");
    try {
        const JsonObjectReader outer(value, CodingPath{});
        // The reader is given only the member's value and not its name, so the caller extends the
        // path with key("outer"). Without that, the error below would report just "inner".
        const JsonObjectReader inner(outer.requiredMember("outer"), outer.path().key("outer"));
        (void)inner.required<std::int64_t>("inner");
        // Reached only if nothing was thrown. FAIL records the failure and returns from the test.
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingErrorKind::typeMismatch);
        EXPECT_EQ(e.codingPath(), (std::vector<std::string>{"outer", "inner"}));
        EXPECT_EQ(std::string(e.what()).find("typed"), std::string::npos);
    }
    // The string is never closed, so parsing itself fails. The description is then a fixed text,
    // which leaves no room for the input.
    EXPECT_EQ(decodeFailure<bool>("{\"typed secret").description(), coding_text::kNotValidJson);
}

TEST(JsonCoding, ObjectReaderTellsMissingFromNullAndOptionalFromDefault) {
    const JsonValue value = parseJson(R"({"present":3,"nothing":null,"extra":[1]})");
    const JsonObjectReader reader(value, CodingPath{});
    EXPECT_EQ(reader.required<std::int64_t>("present"), 3);
    EXPECT_EQ(reader.optional<std::int64_t>("nothing"), std::nullopt);
    EXPECT_EQ(reader.optional<std::int64_t>("absent"), std::nullopt);
    // valueOr uses its default for a null member too, not only for an absent one. Only required
    // tells the two apart, as keyNotFound and valueNotFound.
    EXPECT_EQ(reader.valueOr<std::int64_t>("nothing", 7), 7);
    EXPECT_EQ(reader.valueOr<std::int64_t>("present", 7), 3);
    try {
        (void)reader.required<std::int64_t>("absent");
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingErrorKind::keyNotFound);
        EXPECT_EQ(e.codingPath(), std::vector<std::string>{"absent"});
    }
    try {
        (void)reader.required<std::int64_t>("nothing");
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingErrorKind::valueNotFound);
    }
    // Anything but an object is refused when the reader is constructed, before a member is asked
    // for.
    EXPECT_THROW(JsonObjectReader(parseJson("[]"), CodingPath{}), DecodingError);

    JsonValue out = JsonValue::object();
    // An empty optional adds no member at all, rather than a null one.
    putOptional(out, "absent", std::optional<std::string>{});
    putOptional(out, "present", std::optional<std::string>{"x"});
    EXPECT_EQ(dumpJson(out), R"({"present":"x"})");
}

TEST(JsonCoding, UnionEnvelopeNeedsExactlyOneCaseName) {
    static constexpr std::array<std::string_view, 3> cases = {"alpha", "beta", "gamma"};
    const JsonValue value = parseJson(R"({"zzz":1,"beta":{"_0":2},"Alpha":{}})");
    // Keys that are not case names are skipped, so "zzz" and the differently spelled "Alpha" do
    // not count, and "beta" is the single match. caseIndex is its position in the cases array,
    // here 1.
    const auto member = readUnionMember(value, CodingPath{}, cases);
    EXPECT_EQ(member.caseIndex, 1u);
    EXPECT_EQ(member.caseName, "beta");
    EXPECT_EQ(member.value, parseJson(R"({"_0":2})"));

    // No known name and two known names give the same error. The second text has one key, but
    // "Alpha" is not "alpha", so it counts as none.
    for (const auto text : {"{}", R"({"Alpha":{}})", R"({"alpha":{},"gamma":{}})"}) {
        try {
            (void)readUnionMember(parseJson(text), CodingPath{}, cases);
            FAIL() << text;
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), DecodingErrorKind::typeMismatch) << text;
            EXPECT_EQ(e.description(), "Invalid number of keys found, expected one.") << text;
        }
    }
    EXPECT_EQ(dumpJson(encodeUnionCase("beta", JsonValue::object())), R"({"beta":{}})");
}

// The sv suffix keeps the length of the whole literal. As plain C strings these texts would end at
// the first NUL, and the bytes after it would never reach the parser.
TEST(JsonCoding, NulBytesAreNeverJson) {
    using namespace std::string_view_literals;
    // The first would otherwise parse as {"a":1}: nlohmann stops reading at a NUL.
    for (const auto text : {"{\"a\":1}\0garbage"sv, "{}\0"sv, "[1,\0 2]"sv, "\"a\0b\""sv}) {
        try {
            (void)parseJson(text);
            ADD_FAILURE() << "parsed " << text.size() << " bytes";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.description(), coding_text::kNotValidJson);
        }
    }
}

TEST(JsonCoding, NestingBeyondTheGivenDepthIsNotAccepted) {
    const auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    EXPECT_EQ(parseJson(nested(64), 64), JsonValue::parse(nested(64)));
    // Objects and arrays both count as levels: here an object, an array, an object and an array
    // make 4, so a depth of 4 accepts the text and 3 refuses it.
    EXPECT_EQ(parseJson("{\"a\":[{\"b\":[]}]}", 4), JsonValue::parse("{\"a\":[{\"b\":[]}]}"));
    for (const auto& [text, depth] : std::vector<std::pair<std::string, std::size_t>>{
             {nested(65), 64}, {"{\"a\":[{\"b\":[]}]}", 3}, {nested(200'000), 64}}) {
        try {
            (void)parseJson(text, depth);
            ADD_FAILURE() << "parsed " << text.size() << " bytes";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), DecodingErrorKind::dataCorrupted);
        }
    }
    // The outermost array has one element, so its size is 1. Only the size is checked, since
    // comparing two such values would recurse through 200,000 levels.
    EXPECT_EQ(parseJson(nested(200'000)).size(), 1u);  // no limit unless one is given
}

TEST(JsonCoding, TextThatIsNotUtf8CannotBeEncoded) {
    // The bytes 0xff and 0xfe occur nowhere in UTF-8, so there is no JSON string that could carry
    // them.
    EXPECT_THROW(encodeJsonText(std::string("\xff\xfe")), EncodingError);
    EXPECT_EQ(decodeFailure<std::string>("\"\xff\"").kind(), DecodingErrorKind::dataCorrupted);
}

}  // namespace
}  // namespace ravu
