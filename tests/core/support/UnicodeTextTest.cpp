#include <gtest/gtest.h>

#include "core/support/UnicodeText.h"

namespace ravu {
namespace {

TEST(UnicodeText, CountsAndCutsWhatAReaderSeesAsCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t characters;
        std::string firstTwo;
    };
    const Case cases[] = {
        {"ascii", "abc", 3, "ab"},
        {"empty", "", 0, ""},
        {"two-byte", "\u00e9t\u00e9", 3, "\u00e9t"},
        {"combining accent", "e\u0301e\u0301x", 3, "e\u0301e\u0301"},
        {"flags", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7!", 3, "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"},
        {"family emoji", "\U0001F468\u200D\U0001F469\u200D\U0001F467ab", 3,
         "\U0001F468\u200D\U0001F469\u200D\U0001F467a"},
        {"line break pair", "\r\nx", 2, "\r\nx"},
        {"invalid bytes",
         "\xff\xfe"
         "a",
         3, "\xff\xfe"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(countUserCharacters(entry.text), entry.characters) << entry.name;
        EXPECT_EQ(prefixUserCharacters(entry.text, 2), entry.firstTwo) << entry.name;
        EXPECT_EQ(prefixUserCharacters(entry.text, 100), entry.text) << entry.name;
        EXPECT_EQ(prefixUserCharacters(entry.text, 0), "") << entry.name;
    }
}

TEST(UnicodeText, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"  RAVU-ABCD-EFGH \n", "RAVU-ABCD-EFGH"},
        {"\t\r\n", ""},
        {"", ""},
        {"\u00a0no-break\u2028", "no-break"},
        {"\u3000ideographic space\u3000", "ideographic space"},
        {"inner  spaces stay", "inner  spaces stay"},
        {"\xff ", "\xff"},
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(trimWhitespaceAndNewlines(text), trimmed) << text;
}

}  // namespace
}  // namespace ravu
