/*
 * Parses URI texts and checks the scheme, host and query items that come out, or that nothing
 * comes out when the text is no URI. An absent part is nullopt, which the tests keep apart from a
 * part that is present but empty.
 */
#include <gtest/gtest.h>

#include "core/support/UriComponents.h"

namespace ravu {
namespace {

using Item = UriComponents::QueryItem;

TEST(UriComponents, KeepsTheSchemeAsWrittenAndDecodesHostAndQuery) {
    // User info and port stay out of the host, and %41 turns "P%41ir" into "PAir". In the query a
    // plus sign stays a plus sign, "e" without "=" has no value while "%64=" has an empty one, and
    // the repeated name d is kept in order.
    const auto uri = UriComponents::parse("RaVu://us%65r@P%41ir:99/a/b?d=a+b%2F%3D&e&=x&%64=#top");
    ASSERT_TRUE(uri);
    EXPECT_EQ(uri->scheme, "RaVu");
    EXPECT_EQ(uri->host, "PAir");
    const std::vector<Item> items = {{"d", "a+b/="}, {"e", std::nullopt}, {"", "x"}, {"d", ""}};
    EXPECT_EQ(uri->queryItems, items);
}

TEST(UriComponents, AbsentParts) {
    // The question mark comes after the "#", so it belongs to the fragment and starts no query.
    const auto noQuery = UriComponents::parse("ravu://pair/path#f?x=1");
    ASSERT_TRUE(noQuery);
    EXPECT_EQ(noQuery->queryItems, std::nullopt);

    const auto emptyQuery = UriComponents::parse("ravu://pair?");
    ASSERT_TRUE(emptyQuery);
    EXPECT_EQ(emptyQuery->queryItems, std::vector<Item>{});

    const auto noAuthority = UriComponents::parse("ravu:pair?d=1");
    ASSERT_TRUE(noAuthority);
    EXPECT_EQ(noAuthority->host, std::nullopt);

    // The colon stands behind a slash, so it ends no scheme.
    const auto relative = UriComponents::parse("//pair/x:y?d=1");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->scheme, std::nullopt);
    EXPECT_EQ(relative->host, "pair");

    const auto literal = UriComponents::parse("ravu://[fe80::1]:47820?d=1");
    ASSERT_TRUE(literal);
    EXPECT_EQ(literal->host, "[fe80::1]");
}

TEST(UriComponents, RefusesWhatIsNoUri) {
    for (const char* text : {"ravu://pair?d=a b", "ravu://pair?d=%zz", "ravu://pair?d=%4", "ravu://pa ir?d=1",
                             "1ravu://pair", "ra_vu://pair", "ravu://pair:8o/", "ravu://[fe80::1?d=1",
                             "ravu://pair?d=<>", "ravu://pair#a#b", "ravu://pair/\\", "ravu://pair?d=\xC3\xA9"}) {
        EXPECT_FALSE(UriComponents::parse(text)) << text;
    }
}

}  // namespace
}  // namespace ravu
