/*
 * Runs two text functions over tables of input and expected output: cleanTranscript, which strips
 * annotations and stock phrases, and smartPolishDeterministic, which rewrites dictated text into
 * written form. The table tests pass through one helper that compares whole strings, so a change
 * in one rule can show up in rows written for another. The later tests call the functions directly
 * with damaged UTF-8, very long inputs and several threads at once. The calls share no set-up, so
 * the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/audio/RavuAudioUtilities.h"

namespace ravu {
namespace {

namespace audio = RavuAudioUtilities;

struct Case {
    std::string input;
    std::string expected;
};

// Both functions under test share this signature, so a plain function pointer is enough. EXPECT_EQ
// doesn't stop the loop: one run reports each failing row along with its input.
void expectAll(const std::vector<Case>& cases, std::string (*function)(std::string_view)) {
    for (const auto& c : cases) EXPECT_EQ(function(c.input), c.expected) << "input: " << c.input;
}

TEST(CleanTranscript, RemovesNonSpeechAnnotations) {
    expectAll(
        {
            {"[BLANK_AUDIO]", ""},
            {"(music) hello", "hello"},
            {"hello [laughs] there", "hello there"},
            {"*sighs* fine", "fine"},
            {"♪ la la ♪ words ♪", "words"},
            {"♪♪ sung", "sung"},
            {"a [] b () c ** d", "a [] b () c ** d"},
            // Only spans without a line break.
            {"[one\ntwo] three", "[one two] three"},
            // 80 characters are removed, 81 stay; the count is of characters, not bytes.
            {"x [" + std::string(80, 'a') + "] y", "x y"},
            {"x [" + std::string(81, 'a') + "] y", "x [" + std::string(81, 'a') + "] y"},
            {"x *" + std::string(60, 'a') + "* y", "x y"},
            {"x *" + std::string(61, 'a') + "* y", "x *" + std::string(61, 'a') + "* y"},
            {"x [" +
                 [] {
                     std::string accents;
                     // Each pair is a letter and a combining accent: two code points and three
                     // bytes, but one character to a reader. The 80 pairs make 160 code points and
                     // 240 bytes, and the span must still count as 80 and be removed.
                     for (int i = 0; i < 80; ++i) accents += "e\u0301";
                     return accents;
                 }() +
                 "] y",
             "x y"},
            // A span too long for its bracket does not hide a shorter one inside it.
            {"(" + std::string(90, 'a') + " (cough) z", "(" + std::string(90, 'a') + " z"},
        },
        audio::cleanTranscript);
}

// A quarter of a million openings before one closing: only the last openings are close enough to it. Every
// opening is looked at once, with its span counted no further than the bound.
TEST(CleanTranscript, ManyOpeningsBeforeOneClosingTakeOnePass) {
    // The size is what makes the test useful: rescanning the rest of the text from each opening
    // would take time that grows with the square of 2^18, while a bounded look ahead stays quick.
    constexpr std::size_t kOpenings = std::size_t{1} << 18;
    // In the first two rows the closing mark pairs with the earliest opening that has at most 80
    // characters in between. Those 80 are openings themselves, so 81 openings go and kOpenings -
    // 81 stay. In the third row the letters use up the whole bound, so just the last opening can
    // match and kOpenings - 1 stay.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(kOpenings, '[') + "]", std::string(kOpenings - 81, '[')},
        {std::string(kOpenings, '(') + ")", std::string(kOpenings - 81, '(')},
        {std::string(kOpenings, '[') + std::string(80, 'a') + "]", std::string(kOpenings - 1, '[')},
    };
    for (const auto& [input, expected] : cases) {
        const std::string cleaned = audio::cleanTranscript(input);
        // EXPECT_TRUE on the comparison keeps a failure from printing two strings of a quarter of
        // a million characters; the message gives the length and the last 90 bytes instead.
        EXPECT_TRUE(cleaned == expected) << "input " << input.substr(input.size() - 90) << ": " << cleaned.size()
                                         << " bytes, ending " << cleaned.substr(cleaned.size() - 90);
    }
}

// A stock phrase is dropped when it is the whole transcript, whatever its case, closing
// punctuation or quotes: "you" goes but "you know what" stays. The phrase check has to see the
// text after annotations are removed and white space is collapsed, or "[Music] Thank you.
// [Applause]" and "thank  you" with two spaces would survive.
TEST(CleanTranscript, CollapsesWhiteSpaceAndDropsStockPhrases) {
    expectAll(
        {
            {"", ""},
            {"  \t\n ", ""},
            {"  hello \n\t world  ", "hello world"},
            {"Thank you.", ""},
            {"  THANKS FOR WATCHING!  ", ""},
            {"Thank you for watching", ""},
            {"please subscribe", ""},
            {"Like and subscribe.", ""},
            {"Bye!", ""},
            {"you", ""},
            {"Hmm...", ""},
            {"uh", ""},
            {"“Um.”", ""},
            {"[Music] Thank you. [Applause]", ""},
            {"you know what", "you know what"},
            {"Thank you so much", "Thank you so much"},
            {"thank  you", ""},
        },
        audio::cleanTranscript);
}

// The commas around a filler decide what is left. "it is, like, fine" keeps one comma, while "it
// is you know, fine" loses its only one together with the filler. Repeats match without regard to
// case and the first spelling stays, so "The the cat" gives "The cat". A full stop after "to" is
// taken as a false sentence end, and the next word goes back to lower case.
TEST(SmartPolish, RemovesFillersFalseStartsAndRepeats) {
    expectAll(
        {
            {"", ""},
            {"   ", ""},
            {"wh- what is this", "What is this"},
            {"um so the the meeting is at noon", "So the meeting is at noon"},
            {"so, we start now", "We start now"},
            {"Done. Well, then we go", "Done. Then we go"},
            {"it is, like, fine", "It is, fine"},
            {"it is, you know, fine", "It is, fine"},
            {"it is you know, fine", "It is fine"},
            {"uh-huh that works", "That works"},
            {"ummm erm hmmm uhh ok", "Ok"},
            {"go go go now", "Go now"},
            {"The the cat", "The cat"},
            {"we went to. The store", "We went to the store"},
            {"wait for it...", "Wait for it."},
            {"wait… for it", "Wait for it"},
        },
        audio::smartPolishDeterministic);
}

// Punctuation on either side of a command goes with it: "hello, new paragraph. world" loses both
// the comma and the full stop. Two paragraph commands in a row still give one blank line, and a
// break at the very start is trimmed away.
TEST(SmartPolish, CarriesOutLayoutCommands) {
    expectAll(
        {
            {"hello new line world", "Hello\nWorld"},
            {"hello, new paragraph. world", "Hello\n\nWorld"},
            {"one new paragraph new paragraph two", "One\n\nTwo"},
            {"new line hello", "Hello"},
        },
        audio::smartPolishDeterministic);
}

// Joined addresses are written in lower case whatever the spoken case was. Ordinary words before
// "dot" must not be drawn in: "my dot tv" becomes "my .tv" rather than a host called my.tv.
TEST(SmartPolish, WritesSpokenAddresses) {
    expectAll(
        {
            {"send it to John dot Smith at Example dot com", "Send it to john.smith@example.com"},
            {"mail anna at ravu dot app please", "Mail anna@ravu.app please"},
            {"the dot com era", "The .com era"},
            {"visit Example dot COM slash Docs today", "Visit example.com/docs today"},
            {"open ravu dot so forward slash pricing", "Open ravu.so/pricing"},
            {"example dot com is up", "example.com is up"},
            {"watch it on my dot tv", "Watch it on my .tv"},
            // "at" before a word that is not followed by a listed ending stays a word.
            {"meet me at noon dot", "Meet me at noon dot"},
        },
        audio::smartPolishDeterministic);
}

// A space before a full stop is removed in "ok , ." but kept in "2 .5", where a digit follows.
// When marks pile up, the last one wins, so "ok , ." ends in a full stop. A missing space is added
// after a comma or full stop, but "time:now" is left closed up.
TEST(SmartPolish, MendsSpacingAroundPunctuation) {
    expectAll(
        {
            {"yes,i know", "Yes, I know"},
            {"done.Next step", "done. Next step"},
            {"ok , .", "ok."},
            {"really ? yes !", "Really? Yes!"},
            {"wait ; then : go", "Wait; then: go"},
            {"time:now", "Time:now"},
            {"a  b \t c", "A b c"},
            {"version 2 .5 ships", "Version 2 .5 ships"},
            {"i think i'm sure i've seen it", "I think I'm sure I've seen it"},
            {"is it? sure. fine! ok", "Is it? Sure. Fine! Ok"},
        },
        audio::smartPolishDeterministic);
}

// It takes at least two markers to make a list, so "bullet milk only" stays prose. Numbers come
// from the position in the list and not from what was said: "number three" and "number five"
// become 1 and 2. "finally" can close a list that has a first and a second item, but "first" and
// "finally" alone don't start one.
TEST(SmartPolish, LaysOutSpokenLists) {
    expectAll(
        {
            {"bullet milk bullet eggs bullet bread", "- Milk\n- Eggs\n- Bread"},
            {"groceries: bullet point milk, next bullet eggs", "Groceries:\n- Milk\n- Eggs"},
            {"shopping list: number one milk, number two eggs", "Shopping list:\n1. Milk\n2. Eggs"},
            {"number three milk number five eggs", "1. Milk\n2. Eggs"},
            // An empty item uses up its position.
            {"step 1 step 2 rinse", "2. Rinse"},
            {"first, wash it. second, dry it. finally, fold it", "1. Wash it.\n2. Dry it.\n3. Fold it"},
            {"firstly, plan. secondly, build", "1. Plan.\n2. Build"},
            {"bullet milk only", "Bullet milk only"},
            {"firstly, plan. then build it", "Firstly, plan. Then build it"},
            {"first, plan. finally, build", "First, plan. Finally, build"},
        },
        audio::smartPolishDeterministic);
}

// Names match whole words, so the "ios" inside "biosphere" is left alone. "rover" is an everyday
// word and is replaced just where "app" follows it.
TEST(SmartPolish, WritesProductAndPlatformNames) {
    expectAll(
        {
            {"open x code on my mac book", "Open Xcode on my MacBook"},
            {"the rover app and the Revue app", "The Ravu app and the Ravu app"},
            {"rover is not an app name", "Rover is not an app name"},
            {"whisper flow beats whispr flow", "Wispr Flow beats Wispr Flow"},
            {"test flight on a mac mini", "TestFlight on a Mac mini"},
            {"vision pro with air pods", "Vision Pro with AirPods"},
            {"post hog and tail scale", "PostHog and Tailscale"},
            {"ask chat gpt about git hub and cloud flare", "Ask ChatGPT about GitHub and Cloudflare"},
            {"views in qt quick or QtQuick", "Views in Qt Quick or Qt Quick"},
            {"on iphone ipad ipados macos watchos visionos ios", "On iPhone iPad iPadOS macOS watchOS visionOS iOS"},
            // The first letter of a line is capitalised after the names are written.
            {"iphone first", "IPhone first"},
            {"biosphere", "Biosphere"},
        },
        audio::smartPolishDeterministic);
}

// A line that opens with an address or with "http" keeps its lower case. A list marker is skipped
// to reach the first letter, but a leading number is not: "123 go" stays as it is. Upper-casing
// can lengthen the text, as with "ß", which becomes "SS", so the code can't assume one character
// in and one out.
TEST(SmartPolish, CapitalisesLinesButNotAddresses) {
    expectAll(
        {
            {"john at example dot com wrote", "john@example.com wrote"},
            {"http stuff works", "http stuff works"},
            {"- item", "- Item"},
            {"élan vital", "Élan vital"},
            {"e\u0301lan", "E\u0301lan"},
            {"ßtraße", "SStraße"},
            {"123 go", "123 go"},
            {"  ,hello,  ", "Hello"},
        },
        audio::smartPolishDeterministic);
}

TEST(TranscriptText, InvalidUtf8IsRepairedNotSkipped) {
    // Every step still runs on the rest of the text; the bad bytes become U+FFFD.
    EXPECT_EQ(audio::cleanTranscript("\xFF [music] hello \xC3"), "\uFFFD hello \uFFFD");
    // The two bytes are the start of a cut-off four-byte sequence and become a single U+FFFD. With
    // that character after it, the text is no longer a bare stock phrase, so it is kept.
    EXPECT_EQ(audio::cleanTranscript("Thank you\xF0\x9F"), "Thank you\uFFFD");
    EXPECT_EQ(audio::smartPolishDeterministic("um open x code\xE2\x82 now"), "Open Xcode\uFFFD now");
    // The explicit length of 3 is needed on both sides, as building a string from the literal
    // alone would stop at the zero byte.
    EXPECT_EQ(audio::smartPolishDeterministic(std::string("a\0b", 3)), std::string("A\0b", 3));
}

TEST(TranscriptText, LongTranscriptsRunEveryStep) {
    std::string input;
    std::string spans;
    for (int i = 0; i < 5000; ++i) {
        input += "um the the bullet mail anna at example dot com (cough) new line ";
        // With 5000 openers and no closing bracket there is nothing to remove, so the text must
        // come back unchanged, here 505000 bytes.
        spans += "[" + std::string(100, 'a');  // openers that never close within 80 characters
    }
    const std::string polished = audio::smartPolishDeterministic(input);
    EXPECT_EQ(polished.find("um"), std::string::npos);
    EXPECT_EQ(polished.find("the the"), std::string::npos);
    // The seam between two rounds of the input shows the steps working together. "new line um the
    // the bullet mail" loses the filler and the repeat, which leaves "The" on a line of its own
    // before the next item. "(cough)" is still there because polishing doesn't remove annotations;
    // cleanTranscript does that below.
    EXPECT_NE(polished.find("- Mail anna@example.com (cough)\nThe\n- Mail"), std::string::npos);
    const std::string cleaned = audio::cleanTranscript(input);
    EXPECT_EQ(cleaned.find("cough"), std::string::npos);
    EXPECT_EQ(audio::cleanTranscript(spans), spans);
}

// Every apostrophe inside a word is a word boundary: a quarter of a million of them in one word,
// each read only a bounded way on from there.
TEST(TranscriptText, WordsWithManyApostrophesTakeOnePass) {
    std::string word;
    for (int i = 0; i < (1 << 18); ++i) word += "a'";
    std::string expected = word;
    // Capitalising the first letter is the one change expected in the 524288 characters.
    expected[0] = 'A';
    EXPECT_TRUE(audio::smartPolishDeterministic(word) == expected);
}

TEST(TranscriptText, ConcurrentCallsAgree) {
    const std::string input = "um so bullet send it to anna at example dot com bullet open x code [noise]";
    // The expected texts are computed before any thread starts, so the threads are compared with a
    // single-threaded result.
    const std::string expectedPolish = audio::smartPolishDeterministic(input);
    const std::string expectedClean = audio::cleanTranscript(input);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(8, 0);
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run. Each thread then writes to its own element of the vector, so the plain ints need no
        // lock.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (audio::smartPolishDeterministic(input) != expectedPolish) ++mismatches[t];
                if (audio::cleanTranscript(input) != expectedClean) ++mismatches[t];
            }
        });
    }
    // Joining comes before the counts are read; without it the read would race with the
    // increments.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace ravu
