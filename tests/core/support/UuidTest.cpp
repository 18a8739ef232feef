/*
 * Checks that identifiers parse from the hyphenated form in either case, print in upper case, and
 * are refused in other forms. Random ones must also carry the version and variant bits and survive
 * a round trip through text.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/support/Uuid.h"

namespace ravu {
namespace {

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase) {
    const auto lower = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    const auto upper = Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    const auto mixed = Uuid::parse("e621E1F8-c36C-495a-93Fc-0C247a3e6E5f");
    ASSERT_TRUE(lower && upper && mixed);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(*mixed, *upper);
    EXPECT_EQ(lower->toString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // The first and last bytes show that the digits are stored in the order they are written.
    EXPECT_EQ(lower->bytes()[0], 0xE6);
    EXPECT_EQ(lower->bytes()[15], 0x5F);
}

TEST(Uuid, RefusesOtherForms) {
    const std::string_view invalid[] = {
        "",
        "E621E1F8C36C495A93FC0C247A3E6E5F",        // no hyphens
        "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",  // braces
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5",     // short
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0",   // long
        "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",    // hyphen misplaced
        "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",    // not hexadecimal
        " 621E1F8-C36C-495A-93FC-0C247A3E6E5F",
    };
    for (const auto text : invalid) EXPECT_FALSE(Uuid::parse(text).has_value()) << text;
}

TEST(Uuid, RandomIdentifiersAreVersion4AndDistinct) {
    std::set<Uuid> seen;
    for (int i = 0; i < 64; ++i) {
        const Uuid uuid = Uuid::random();
        // The version is the upper half of byte 6, the first digit of the third group. The variant
        // is the top two bits of byte 8, binary 10, so that byte lies between 0x80 and 0xBF.
        EXPECT_EQ(uuid.bytes()[6] >> 4, 4);
        EXPECT_EQ(uuid.bytes()[8] >> 6, 2);
        EXPECT_EQ(Uuid::parse(uuid.toString()), uuid);
        seen.insert(uuid);
    }
    // A repeated identifier would collapse in the set and leave fewer than 64.
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace ravu
