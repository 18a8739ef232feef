/*
 * Pins the polish prompt's text functions by exact values, with no model loaded. One half covers
 * limits and answer clean-up: how many tokens may be generated, how long an answer may be, and
 * what is stripped from it. The other half covers the prompt itself, a fixed prefix followed by
 * one request turn built from segments, where a flag tells template markup from inserted text.
 */
#include <gtest/gtest.h>

#include <string>

#include "companion/voice/polish/LlamaPolishPrompt.h"

namespace ravu {
namespace {

namespace prompt = LlamaPolishPrompt;

// The cap stays at 69 up to 48 characters, so short input still leaves room for an answer. Beyond
// that it grows in steps, not per character: 1448 gives 698 and 1449 already 700, where it stays.
TEST(LlamaPolishPrompt, GenerationCapGrowsWithTheInputUpTo700Tokens) {
    const std::pair<std::size_t, int> cases[] = {{0, 69},     {1, 69},     {47, 69},    {48, 69},   {60, 75},
                                                 {1000, 497}, {1448, 698}, {1449, 700}, {9000, 700}};
    for (const auto& [characters, cap] : cases) EXPECT_EQ(prompt::generationCap(characters), cap) << characters;
}

// The product is rounded down: one character gives 1.55 + 80 = 81.55, so 81.
TEST(LlamaPolishPrompt, LongestAcceptedAnswerIsTheInputTimes1Point55Plus80) {
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 80}, {1, 81}, {100, 235}, {1000, 1630}};
    for (const auto& [characters, longest] : cases) {
        EXPECT_EQ(prompt::longestAcceptedAnswer(characters), longest) << characters;
    }
}

// Markers go wherever they stand, but indentation inside the text stays, as before "Three". Quotes
// go only as a matching outer pair, and only one pair: a lone quote or a curly one closed by a
// straight one is kept. The text inside the dropped quotes is trimmed again.
TEST(LlamaPolishPrompt, CleanedAnswerDropsMarkersLineEndSpacesAndEnclosingQuotes) {
    const std::pair<std::string, std::string> cases[] = {
        {"  Hello there.  \n", "Hello there."},
        {"Hi<|im_end|>", "Hi"},
        {"Hi<|im_end|> and <|im_end|>more", "Hi and more"},
        {"One \t\n\nTwo  \n  Three", "One\n\nTwo\n  Three"},
        {"\"Quoted answer\"", "Quoted answer"},
        {"\" spaced inside \"", "spaced inside"},
        {"\u201CCurly answer\u201D", "Curly answer"},
        {"\u201CMismatched\"", "\u201CMismatched\""},
        {"\"Only one pair\" \"goes\"", "Only one pair\" \"goes"},
        {"\"", "\""},
        {"\"\"", ""},
        {"\u201C\u201D", ""},
        {"<|im_end|>", ""},
        {std::string("bad \xff byte"), "bad \uFFFD byte"},
    };
    for (const auto& [generated, cleaned] : cases) EXPECT_EQ(prompt::cleanedAnswer(generated), cleaned) << generated;
}

TEST(LlamaPolishPrompt, RequestTurnMarksOnlyTheTemplateAsControlText) {
    using Segment = prompt::Segment;
    // With an empty context there is no context line at all, not an empty pair of brackets.
    const ActiveDictationContext none{};
    EXPECT_EQ(prompt::requestTurn("hi", none), (std::vector<Segment>{{"\n<|im_start|>user\n", true},
                                                                     {"Raw dictation:\n", true},
                                                                     {"hi", false},
                                                                     {"\n<|im_end|>\n<|im_start|>assistant\n", true}}));
    const ActiveDictationContext full{.appName = "Mail", .windowTitle = "Inbox", .customVocabulary = "Ravu, Qt Quick"};
    std::string joined;
    for (const auto& segment : prompt::requestTurn("hi", full)) joined += segment.text;
    EXPECT_EQ(joined,
              "\n<|im_start|>user\n[Context: Active App: Mail | Window: Inbox | Dictionary: Ravu, Qt Quick]\n"
              "Raw dictation:\nhi\n<|im_end|>\n<|im_start|>assistant\n");
    // A single field brings no separator with it, and the title is a segment of its own so that it
    // can be marked as plain text.
    const ActiveDictationContext titleOnly{.appName = {}, .windowTitle = "Inbox", .customVocabulary = {}};
    joined.clear();
    for (const auto& segment : prompt::requestTurn("hi", titleOnly)) {
        joined += segment.text;
        if (segment.text == "Inbox" || segment.text == "hi") {
            EXPECT_FALSE(segment.parseSpecial);
        }
    }
    EXPECT_NE(joined.find("[Context: Window: Inbox]\nRaw dictation:\nhi"), std::string::npos);
}

// A window title in Latin-1, as some X clients still set it: the model gets UTF-8.
TEST(LlamaPolishPrompt, RequestTurnRepairsTextThatIsNotUtf8) {
    // The literal is split because a hex escape takes in every hex digit after it, and the "e"
    // would join it. Each stray byte becomes one U+FFFD, and the letter after it survives.
    const ActiveDictationContext latin1{.appName = "Caf\xe9",
                                        .windowTitle =
                                            "Stra\xdf"
                                            "e",
                                        .customVocabulary = {}};
    std::string joined;
    for (const auto& segment : prompt::requestTurn("na\xefve", latin1)) joined += segment.text;
    EXPECT_NE(joined.find("Active App: Caf\uFFFD | Window: Stra\uFFFD"
                          "e]\nRaw dictation:\nna\uFFFDve"),
              std::string::npos)
        << joined;
}

TEST(LlamaPolishPrompt, StaticPrefixIsASystemTurnAndFiveExamples) {
    const std::string& prefix = prompt::staticPrefix();
    EXPECT_TRUE(prefix.starts_with("<|im_start|>system\nYou are an expert on-device speech-to-text editor. Your ONLY"));
    // The prefix ends without a line break because the request turn begins with one.
    EXPECT_TRUE(prefix.ends_with("check if the build passed yet?<|im_end|>"));
    std::size_t users = 0;
    for (auto at = prefix.find("<|im_start|>user\n[Context: Active App: "); at != std::string::npos;
         at = prefix.find("<|im_start|>user\n[Context: Active App: ", at + 1)) {
        ++users;
    }
    EXPECT_EQ(users, 5u);
    EXPECT_NE(prefix.find("\"rover app\" -> \"Ravu app\""), std::string::npos);
    EXPECT_NE(prefix.find("\"support at ravu dot app\" -> \"support@ravu.app\""), std::string::npos);
    EXPECT_NE(prefix.find("\"ravu dot app slash privacy\" -> \"ravu.app/privacy\""), std::string::npos);
    EXPECT_NE(prefix.find("the trackpad and QWERTY keyboard on the Ravu app are already good."), std::string::npos);
    EXPECT_NE(prefix.find("\n<|im_end|>\n<|im_start|>user\n"), std::string::npos) << "the system turn's end";
    EXPECT_NEAR(static_cast<double>(prefix.size()), 3600.0, 400.0);
}

}  // namespace
}  // namespace ravu
