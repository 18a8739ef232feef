/*
 * Runs tables of UTF-8 strings through the repair, grapheme, case and trimming helpers and
 * compares the results byte for byte. Lengths are in bytes while counts and limits are in grapheme
 * clusters, so a single cluster may stand for many bytes. Each table loop prints the failing text,
 * because one test covers many inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "core/support/UnicodeText.h"

namespace ravu {
namespace {

TEST(UnicodeText, RepairsEachIllFormedSequence) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Some literals are split in two because a hex escape takes in every hex digit after it: the b
    // straight after \xFF would be read as part of the escape.
    const Case cases[] = {
        {"", ""},
        {"plain é 🇩🇪", "plain é 🇩🇪"},
        {"a\xFF"
         "b",
         "a\uFFFD"
         "b"},
        {"\x80\x80", "\uFFFD\uFFFD"},
        {"end\xE2\x82", "end\uFFFD"},                      // a truncated sequence is one replacement
        {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong: neither byte can start a character
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"seventeen bytes é\xFF then more ASCII", "seventeen bytes é\uFFFD then more ASCII"},
        {"sixteen ascii ok\xE2\x82", "sixteen ascii ok\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repairedUtf8(c.input), c.expected) << c.input;
        // The table needs no column for this: a text is well formed exactly when repairing it
        // changes nothing, so input and expected are equal.
        EXPECT_EQ(isWellFormedUtf8(c.input), c.input == c.expected) << c.input;
    }
}

TEST(UnicodeText, CountsGraphemeClusters) {
    struct Case {
        std::string text;
        std::size_t count;
        std::size_t firstLength;
    };
    // The lengths add up from the encoded code points: e (1 byte) and U+0301 (2) give 3, a flag is
    // two regional indicators of 4 bytes each, and the family is three emoji of 4 bytes with two
    // joiners of 3, so 18. CR LF counts as one cluster.
    const Case cases[] = {
        {"", 0, 0},      {"abc", 3, 1},    {"e\u0301x", 2, 3}, {"🇩🇪🇫🇷", 2, 8},      {"👩‍👩‍👧!", 2, 18},
        {"\r\nx", 2, 2}, {"한국어", 3, 3}, {"ab\r\nc", 4, 1},  {"abe\u0301", 3, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(graphemeCount(c.text), c.count) << c.text;
        EXPECT_EQ(firstGraphemeLength(c.text), c.firstLength) << c.text;
        // Goes one past the real count, so the limit is tried at zero, below, at and above it;
        // "abc" runs from 0 to 4 and the last two both give 3.
        for (std::size_t limit = 0; limit <= c.count + 1; ++limit) {
            EXPECT_EQ(graphemeCountUpTo(c.text, limit), std::min(c.count, limit)) << c.text << " " << limit;
        }
    }
}

TEST(UnicodeText, PrefixCutsBetweenGraphemeClusters) {
    const std::tuple<std::string, std::size_t, std::string> cases[] = {
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"abc", 9, "abc"},
        {"", 3, ""},
        {"e\u0301e\u0301x", 2, "e\u0301e\u0301"},
        {"🇩🇪🇫🇷!", 1, "🇩🇪"},
        {"👩‍👩‍👧ab", 2, "👩‍👩‍👧a"},
        {"\r\nx", 1, "\r\n"},
    };
    for (const auto& [text, count, prefix] : cases) EXPECT_EQ(graphemePrefix(text, count), prefix) << text << count;
}

TEST(UnicodeText, MapsCaseFully) {
    // Mapping may change the length: ß becomes two letters, İ becomes i with a combining dot, and
    // the three-byte Kelvin sign becomes a one-byte k.
    EXPECT_EQ(uppercased("straße é"), "STRASSE É");
    EXPECT_EQ(lowercased("ÀB İ"), "àb i\u0307");
    EXPECT_EQ(lowercased("KELVIN \u212A"), "kelvin k");
    EXPECT_EQ(uppercased(""), "");
}

TEST(UnicodeText, TrimsByCodePointClass) {
    EXPECT_EQ(trimmedBy(" \t\u00A0\n text \u2003\n", isWhiteSpaceOrNewline), "text");
    // The newline is outside this class, so trimming stops at it at once and the space behind it
    // stays.
    EXPECT_EQ(trimmedBy("\n text \t", isSpaceOrTab), "\n text");
    EXPECT_EQ(trimmedBy("«¡hi!» ", [](UChar32 c) { return isPunctuation(c) || isSpaceOrTab(c); }), "hi");
    EXPECT_EQ(trimmedBy("...", isPunctuation), "");
    EXPECT_EQ(trimmedBy("", isPunctuation), "");
    // Ill-formed sequences are never trimmed, at either end.
    EXPECT_EQ(trimmedBy(" \xE2\x82 a \xFF\xBF ", isSpaceOrTab), "\xE2\x82 a \xFF\xBF");
}

}  // namespace
}  // namespace ravu
