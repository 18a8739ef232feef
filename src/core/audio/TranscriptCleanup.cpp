#include <algorithm>
#include <array>
#include <string>

#include "core/audio/RavuAudioUtilities.h"
#include "core/support/RegexPattern.h"
#include "core/support/UnicodeText.h"

namespace ravu::RavuAudioUtilities {
namespace {

// What speech models write for silence or noise when there was no speech.
constexpr std::array<std::string_view, 10> kStockPhrases = {"thank you",
                                                            "thanks for watching",
                                                            "thank you for watching",
                                                            "please subscribe",
                                                            "like and subscribe",
                                                            "bye",
                                                            "you",
                                                            "hmm",
                                                            "uh",
                                                            "um"};

// An annotation between two delimiters, without a newline, of a bounded number of characters.
// The bound counts grapheme clusters, so the pattern takes any length and the count is checked
// per match; as the inner text cannot hold the closing delimiter, each opening delimiter has
// one candidate only, which keeps this equal to a bounded repetition.
struct Annotation {
    RegexPattern pattern;
    std::size_t minCharacters;
    std::size_t maxCharacters;
};

struct Patterns {
    Annotation brackets{RegexPattern(R"re(\[([^\]\n]*)\])re"), 1, 80};
    Annotation parentheses{RegexPattern(R"re(\(([^)\n]*)\))re"), 1, 80};
    Annotation asterisks{RegexPattern(R"re(\*([^*\n]*)\*)re"), 1, 60};
    Annotation musicNotes{RegexPattern(R"re(♪([^♪\n]*)♪)re"), 0, 80};
    RegexPattern musicNote{"♪"};
    RegexPattern whiteSpaceRun{R"re(\s+)re"};
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

std::string withoutAnnotations(std::string_view text, const Annotation& annotation) {
    return annotation.pattern.replaceAll(text, [&annotation](const RegexMatch& match) -> std::optional<std::string> {
        const std::size_t characters = graphemeCount(match.group(1));
        if (characters < annotation.minCharacters || characters > annotation.maxCharacters) return std::nullopt;
        return " ";
    });
}

bool isStockPhraseTrim(UChar32 c) { return isPunctuation(c) || isSpaceOrTab(c); }

bool isStockPhrase(std::string_view candidate) {
    const std::string lower = lowercased(candidate);
    const std::string_view key = trimmedBy(lower, isStockPhraseTrim);
    return std::find(kStockPhrases.begin(), kStockPhrases.end(), key) != kStockPhrases.end();
}

}  // namespace

std::string cleanTranscript(std::string_view text) {
    const Patterns& p = patterns();
    std::string cleaned = repairedUtf8(text);
    for (const Annotation* annotation : {&p.brackets, &p.parentheses, &p.asterisks, &p.musicNotes}) {
        cleaned = withoutAnnotations(cleaned, *annotation);
    }
    cleaned = p.musicNote.replaceAll(cleaned, " ");
    cleaned = p.whiteSpaceRun.replaceAll(cleaned, " ");
    const std::string_view candidate = trimmedBy(cleaned, isWhiteSpaceOrNewline);
    if (isStockPhrase(candidate)) return {};
    return std::string(candidate);
}

}  // namespace ravu::RavuAudioUtilities
