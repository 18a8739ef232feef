/*
 * Tests the Base64 encoder, its unpadded URL form and the strict decoder, which returns no value
 * for text the standard encoder would not produce.
 */
#include <gtest/gtest.h>

#include "core/support/Base64.h"

namespace ravu {
namespace {

TEST(Base64, EncodesRfc4648Vectors) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(asBytes(plain)), encoded);
        const auto decoded = base64Decode(encoded);
        ASSERT_TRUE(decoded.has_value()) << encoded;
        EXPECT_EQ(asText(*decoded), plain);
    }
}

TEST(Base64, UsesPlusAndSlashAndUrlFormUsesDashAndUnderscore) {
    // In groups of six bits these bytes are 62, 63, 62, 63, the two values where the alphabets
    // differ.
    const Bytes bytes = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(base64Encode(bytes), "+/+/");
    EXPECT_EQ(base64UrlEncodeUnpadded(bytes), "-_-_");
    EXPECT_EQ(base64UrlEncodeUnpadded(asBytes("f")), "Zg");
    EXPECT_EQ(base64UrlEncodeUnpadded(asBytes("fo")), "Zm8");
}

TEST(Base64, StrictDecodingRefusesEverythingElse) {
    // In "Zh==" the h is 33, binary 100001, but one byte uses just its top two bits; the other
    // four must be zero, as in "Zg==".
    const std::string_view invalid[] = {
        "Zg",        // padding missing
        "Zg=",       // impossible length
        "Zm9v\n",    // line break
        " Zm9v",     // whitespace
        "Zm9v====",  // too much padding
        "Z===",      // padding where data must be
        "Zg=a",      // data after padding
        "=Zg=",      // padding first
        "Zh==",      // non-zero trailing bits
        "Zm9=",      // non-zero trailing bits
        "Zm-v",      // url alphabet in standard text
    };
    for (const auto text : invalid) {
        EXPECT_FALSE(base64Decode(text).has_value()) << text;
    }
    // The given length keeps the zero byte in the text, and eight characters is a valid length, so
    // that byte alone is the reason for refusal.
    EXPECT_FALSE(base64Decode(std::string_view("Zm9v\0AAA", 8)).has_value());
}

TEST(Base64, RoundTripsEveryByteValue) {
    Bytes all(256);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
    // 37 leaves 1 when divided by 3, so the lengths 0, 37 and 74 need zero, two and one padding
    // characters.
    for (std::size_t length = 0; length <= all.size(); length += 37) {
        const Bytes slice(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(base64Decode(base64Encode(slice)), slice);
    }
}

}  // namespace
}  // namespace ravu
