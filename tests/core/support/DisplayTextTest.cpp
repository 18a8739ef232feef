/*
 * Runs displaySafeText over a table of inputs and caps: control, bidi and line-separator
 * characters vanish, and an invalid byte becomes U+FFFD.
 */
#include <gtest/gtest.h>

#include "core/support/DisplayText.h"

namespace ravu {
namespace {

TEST(DisplayText, RemovesControlAndBidiCharactersAndCapsByCharacters) {
    // The emoji is three people joined by U+200D, yet counts as one character, so a cap of 1 drops
    // only the x.
    const struct {
        std::string in;
        std::size_t cap;
        std::string out;
    } cases[] = {
        {"Ana's iPhone", 64, "Ana's iPhone"},
        {"line\nbreak\ttab\x1b[0m", 64, "linebreaktab[0m"},
        {"a\u202Eevil\u2066\u2069\u200F", 64, "aevil"},
        {"para\u2029graph\u2028", 64, "paragraph"},
        {"\xC2\x85"
         "c1\x7f",
         64, "c1"},
        {"\xff"
         "bad",
         64,
         "\uFFFD"
         "bad"},
        {"e\u0301e\u0301e\u0301", 2, "e\u0301e\u0301"},
        {"👩‍👩‍👧x", 1, "👩‍👩‍👧"},
    };
    for (const auto& c : cases) EXPECT_EQ(displaySafeText(c.in, c.cap), c.out) << c.in;
}

}  // namespace
}  // namespace ravu
