/*
 * Checks a regular expression wrapper for UTF-8 text that finds matches and replaces them with
 * fixed or computed text. Bad patterns are refused by the constructor and bad text by each search,
 * both with invalid_argument, while a search that runs past its match limit throws runtime_error.
 * The search goes on from the end of a match, or from the next character if the match was empty or
 * the callback declined it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/support/RegexPattern.h"

namespace ravu {
namespace {

std::string replaced(std::string_view pattern, std::string_view text, std::string_view literal) {
    return RegexPattern(pattern).replaceAll(text, literal);
}

TEST(RegexPattern, AnchorsAtTheWholeTextOnly) {
    struct Case {
        std::string pattern;
        std::string text;
        bool found;
    };
    const Case cases[] = {
        {"a$", "a\n", false},  // `$` is the very end, not before a final newline
        {"a$", "a", true},    {"^b", "a\nb", false}, {"a$", "a\nb", false}, {"^a", "a\nb", true},
    };
    for (const auto& c : cases) EXPECT_EQ(RegexPattern(c.pattern).foundIn(c.text), c.found) << c.pattern;
}

TEST(RegexPattern, UsesUnicodeClassesAndCaseFolding) {
    EXPECT_EQ(replaced(R"(\bé\w+)", "clé éclat", "X"), "clé X");
    // Case folding works character by character: ß does not match SS, so only the second word is
    // replaced.
    EXPECT_EQ(replaced("(?i)straße", "STRASSE Straße", "x"), "STRASSE x");
    EXPECT_EQ(replaced("(?i)é", "É", "e"), "e");
    EXPECT_EQ(replaced(R"(\s+)", "a\u00A0\u2003b", " "), "a b");
    // \d takes any Unicode decimal digit, here the Arabic-Indic three.
    EXPECT_EQ(replaced(R"(\d)", "٣x", "n"), "nx");
    // A case-insensitive back-reference compares without regard to case.
    EXPECT_EQ(replaced(R"((?i)\b(\w+) \1\b)", "The the end", "*"), "* end");
}

TEST(RegexPattern, ReplacesWithComputedTextAndGroups) {
    const RegexPattern pattern(R"((\w+)@(\w+)?)");
    // A group that took no part in the match, such as group 2 in "c@", and a group the pattern
    // does not have, such as 7, both read as empty text.
    const std::string out = pattern.replaceAll("a@b c@ d", [](const RegexMatch& m) -> std::optional<std::string> {
        return "[" + std::string(m.group(2)) + "|" + std::string(m.group(1)) + "|" + std::string(m.group(7)) + "]";
    });
    EXPECT_EQ(out, "[b|a|] [|c|] d");
}

TEST(RegexPattern, EmptyMatchesAdvanceByOneCharacter) {
    EXPECT_EQ(replaced("x*", "abc", "-"), "-a-b-c-");
    // Traced: an empty match before a, then xx, then an empty match before é, then one at the end.
    // é is two bytes long and must be stepped over whole.
    EXPECT_EQ(replaced("x*", "axxé", "-"), "-a--é-");
    EXPECT_EQ(RegexPattern("x*").findAll("ab").size(), 3u);
    EXPECT_EQ(replaced("", "", "-"), "-");
}

TEST(RegexPattern, DeclinedMatchesSearchOnFromTheNextCharacter) {
    // Only spans of exactly two letters are replaced; a longer one is searched again inside.
    const RegexPattern bracket(R"(\[(\w*)\])");
    const auto twoLetters = [](const RegexMatch& m) -> std::optional<std::string> {
        // Returning nullopt declines the match, so its text stays as it was.
        if (m.group(1).size() != 2) return std::nullopt;
        return "<>";
    };
    EXPECT_EQ(bracket.replaceAll("[ab] [abc] [cd]", twoLetters), "<> [abc] <>");
    EXPECT_EQ(bracket.replaceAll("é[x]é", twoLetters), "é[x]é");
}

TEST(RegexPattern, FindsAllNonOverlappingMatchesInOrder) {
    const auto matches = RegexPattern(R"(\d+)").findAll("a1 22 333x");
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[1].text(), "22");
    EXPECT_EQ(matches[1].begin(), 3u);
    // end() is one past the last character: 333 fills offsets 6 to 8.
    EXPECT_EQ(matches[2].end(), 9u);
    EXPECT_FALSE(RegexPattern("z").findFirst("abc").has_value());
}

TEST(RegexPattern, IsCompiledForTheJit) { EXPECT_TRUE(RegexPattern(R"((?i)\bword\b)").isJitCompiled()); }

TEST(RegexPattern, RefusesBadPatternsAndBadText) {
    EXPECT_THROW(RegexPattern("(unclosed"), std::invalid_argument);
    EXPECT_THROW(RegexPattern("a{2,1}"), std::invalid_argument);
    const RegexPattern pattern("a");
    // In order: a byte that UTF-8 never uses, a sequence cut short, an encoded surrogate, and an
    // overlong form.
    for (const std::string bad : {"\xFF", "ab\xC3", "\xED\xA0\x80", "\xC0\xAF"}) {
        EXPECT_THROW((void)pattern.replaceAll(bad, "b"), std::invalid_argument);
        EXPECT_THROW((void)pattern.findAll(bad), std::invalid_argument);
    }
}

TEST(RegexPattern, ReportsAMatchThatHitsItsLimit) {
    // Nested repetition on a text that almost matches backtracks past the match limit.
    const RegexPattern pattern("(a+)+$");
    // 40 letters can be split into groups in 2^39 ways, and the final c makes each of them fail at
    // $.
    EXPECT_THROW((void)pattern.replaceAll(std::string(40, 'a') + "c", "x"), std::runtime_error);
}

}  // namespace
}  // namespace ravu
