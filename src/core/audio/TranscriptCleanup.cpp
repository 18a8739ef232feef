#include <algorithm>
#include <array>
#include <functional>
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

// An annotation of a non-speech sound: an opening and a closing delimiter with at most
// `maxCharacters` characters between them (and at least one unless it may be empty), no newline
// among them and no closing delimiter. Characters are grapheme clusters.
struct Annotation {
    std::string_view open;
    std::string_view close;
    std::size_t maxCharacters;
    bool mayBeEmpty;
};

constexpr Annotation kBrackets{"[", "]", 80, false};
constexpr Annotation kParentheses{"(", ")", 80, false};
constexpr Annotation kAsterisks{"*", "*", 60, false};
constexpr Annotation kMusicNotes{"♪", "♪", 80, true};

struct Patterns {
    RegexPattern musicNote{"♪"};
    // What becomes one space: a run of two or more white-space characters, or one that is not
    // already a space (replacing a lone space with itself is the same text, found faster).
    RegexPattern whiteSpaceRun{R"re(\s{2,}|[^\S ])re"};
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

// Where the next byte of a kind lies at or after an offset, remembered while the scan has not
// passed it: a scan that only moves forward searches the text once, however many openings share
// one closing delimiter.
class ForwardSearch {
public:
    using Find = std::function<std::size_t(std::size_t from)>;
    explicit ForwardSearch(Find find) : m_find(std::move(find)) {}

    std::size_t from(std::size_t offset) {
        if (!m_searched || m_at < offset) {
            m_at = m_find(offset);
            m_searched = true;
        }
        return m_at;
    }

private:
    Find m_find;
    std::size_t m_at = 0;
    bool m_searched = false;
};

// Between two ASCII characters there is always a character boundary, except inside CR LF.
bool isPlainAscii(char c) { return (c & 0x80) == 0 && c != '\r'; }

// Every annotation, leftmost first and without overlap, becomes one space. Each opening has one
// candidate only (the first closing delimiter or newline after it); when that candidate does not
// qualify, the search goes on after the opening, so a too long span does not hide a shorter one
// inside it. A span is counted no further than one character past its bound, and not at all when
// it starts with more plain ASCII bytes than the bound.
std::string withoutAnnotations(std::string_view text, const Annotation& annotation) {
    ForwardSearch closing([&](std::size_t from) { return text.find(annotation.close, from); });
    ForwardSearch newline([&](std::size_t from) { return text.find('\n', from); });
    ForwardSearch notPlainAscii([&](std::size_t from) {
        const auto found = std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), isPlainAscii);
        return static_cast<std::size_t>(found - text.begin());
    });
    // Each character takes one byte at least: a span of up to `maxCharacters` bytes fits.
    const auto qualifies = [&](std::size_t inner, std::size_t close) {
        const std::size_t length = close - inner;
        if (length == 0) return annotation.mayBeEmpty;
        if (length <= annotation.maxCharacters) return true;
        if (notPlainAscii.from(inner) - inner > annotation.maxCharacters) return false;
        return graphemeCountUpTo(text.substr(inner, length), annotation.maxCharacters + 1) <= annotation.maxCharacters;
    };

    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t open = text.find(annotation.open); open != std::string_view::npos;) {
        const std::size_t inner = open + annotation.open.size();
        const std::size_t close = closing.from(inner);
        if (close != std::string_view::npos && close < newline.from(inner) && qualifies(inner, close)) {
            result.append(text, copied, open - copied);
            result += ' ';
            copied = close + annotation.close.size();
            open = text.find(annotation.open, copied);
        } else {
            open = text.find(annotation.open, inner);
        }
    }
    result.append(text, copied);
    return result;
}

bool isStockPhraseTrim(UChar32 c) { return isPunctuation(c) || isSpaceOrTab(c); }

bool isStockPhrase(std::string_view candidate) {
    // Lower-casing gives each character one or more, and punctuation and blanks have no case:
    // a text of more characters than the longest phrase is none of them. Four bytes a character
    // at most.
    const auto longest = std::max_element(kStockPhrases.begin(), kStockPhrases.end(),
                                          [](auto a, auto b) { return a.size() < b.size(); });
    if (trimmedBy(candidate, isStockPhraseTrim).size() > 4 * longest->size()) return false;
    const std::string lower = lowercased(candidate);
    const std::string_view key = trimmedBy(lower, isStockPhraseTrim);
    return std::find(kStockPhrases.begin(), kStockPhrases.end(), key) != kStockPhrases.end();
}

}  // namespace

std::string cleanTranscript(std::string_view text) {
    const Patterns& p = patterns();
    std::string cleaned = repairedUtf8(text);
    for (const Annotation& annotation : {kBrackets, kParentheses, kAsterisks, kMusicNotes}) {
        cleaned = withoutAnnotations(cleaned, annotation);
    }
    cleaned = p.musicNote.replaceAll(cleaned, " ");
    cleaned = p.whiteSpaceRun.replaceAll(cleaned, " ");
    const std::string_view candidate = trimmedBy(cleaned, isWhiteSpaceOrNewline);
    if (isStockPhrase(candidate)) return {};
    return std::string(candidate);
}

}  // namespace ravu::RavuAudioUtilities
