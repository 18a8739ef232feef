#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/audio/ProductVocabulary.h"
#include "core/audio/RavuAudioUtilities.h"
#include "core/support/RegexPattern.h"
#include "core/support/UnicodeText.h"

namespace ravu::RavuAudioUtilities {
namespace {

using Match = RegexMatch;

std::string group(const Match& match, std::size_t index) { return std::string(match.group(index)); }
std::string lower(const Match& match, std::size_t index) { return lowercased(match.group(index)); }

// Keep a spoken "dot" after these words apart from the ending: "the dot com" is "the .com".
constexpr std::array<std::string_view, 19> kDomainStopWords = {"a",   "an", "the",  "this", "that", "like", "or",
                                                               "and", "to", "for",  "of",   "in",   "on",   "is",
                                                               "are", "my", "your", "some", "any"};

std::string alternation(std::span<const std::string_view> words) {
    std::string joined;
    for (const auto word : words) {
        if (!joined.empty()) joined += '|';
        joined += word;
    }
    return joined;
}

// Product and platform names: one pattern with one group per name, so the text is read once.
// No name's pattern can match inside or across another name's written form, so one pass gives
// what the rows applied one after another would.
class TechTerms {
public:
    TechTerms() {
        namespace vocabulary = ProductVocabulary;
        const auto& halves = vocabulary::kInterfaceFrameworkNameHalves;
        add(R"re((?:)re" + alternation(vocabulary::kProductNameSoundAlikes) + R"re()[ \t]+app)re", "Ravu app");
        add(R"re((?:whisper[ \t]*flow|whispr[ \t]*flow))re", "Wispr Flow");
        add(R"re(test[ \t]+flight)re", "TestFlight");
        add(R"re(mac[ \t]+mini)re", "Mac mini");
        add(R"re(mac[ \t]*book)re", "MacBook");
        add(R"re(vision[ \t]+pro)re", "Vision Pro");
        add(R"re(air[ \t]*pods)re", "AirPods");
        add(R"re(post[ \t]+hog)re", "PostHog");
        add(R"re(tail[ \t]+scale)re", "Tailscale");
        add(R"re(chat[ \t]*gpt)re", "ChatGPT");
        add(R"re(git[ \t]*hub)re", "GitHub");
        add(R"re(cloud[ \t]*flare)re", "Cloudflare");
        add(std::string(halves[0]) + R"re([ \t]*)re" + std::string(halves[1]), vocabulary::kInterfaceFrameworkName);
        add(R"re(x[ \t]*code)re", "Xcode");
        add("iphone", "iPhone");
        add("ipad", "iPad");
        add("ipados", "iPadOS");
        add("macos", "macOS");
        add("watchos", "watchOS");
        add("visionos", "visionOS");
        add("ios", "iOS");
        m_pattern.emplace(m_source);
    }

    std::string applied(std::string_view text) const {
        return m_pattern->replaceAll(text, [this](const Match& match) -> std::optional<std::string> {
            for (std::size_t row = 0; row < m_names.size(); ++row) {
                if (!match.group(row + 1).empty()) return std::string(m_names[row]);
            }
            return std::nullopt;
        });
    }

private:
    void add(const std::string& words, std::string_view name) {
        m_source += (m_source.empty() ? R"re((?i)\b()re" : R"re(|\b()re") + words + R"re()\b)re";
        m_names.push_back(name);
    }

    std::string m_source;
    std::vector<std::string_view> m_names;
    std::optional<RegexPattern> m_pattern;
};

struct Patterns {
    RegexPattern wordFragment{R"re(\b[A-Za-z]{1,6}-[ \t]+([A-Za-z]))re"};
    RegexPattern finalEllipsis{R"re((?:\.{2,}|…)[ \t]*$)re"};
    RegexPattern ellipsis{R"re([ \t]*(?:\.{2,}|…)[ \t]*)re"};
    // Both layout commands in one pass: neither can match inside the other or what it leaves.
    RegexPattern layoutCommand{R"re((?i)[, \t]*+\bnew (?:(paragraph)|line)\b[., \t]*)re"};
    // "uh-huh" comes first: after "uh+" it could never match, and "-huh" would be left behind.
    RegexPattern filler{R"re((?i)\b(?:uh-huh|um+|uh+|erm+|hmm+)\b[, \t]*)re"};
    // At the very start, or after a sentence end or a line break, which stays.
    RegexPattern leadingFiller{R"re((?i)(?:^|([.!?\n][ \t]*))(?:like|so|well),[ \t]+)re"};
    RegexPattern commaFiller{R"re((?i),[ \t]*(?:like|you know|i mean)[ \t]*,)re"};
    RegexPattern youKnow{R"re((?i)[ \t]+(?:you know),[ \t]+)re"};
    RegexPattern strayStop{
        R"re((?i)\b(i'm|we're|they're|it's|that's|there's|to|for|with|from|of|in|on|at|the|a|an|and|but|or|if|that|because|when|while|as)\.[ \t]+([A-Z])([a-z]))re"};
    // Bounded: a word's every apostrophe is a word boundary the search starts from, and an
    // unbounded word would be read to its end from each of them.
    RegexPattern repeatedWord{R"re((?i)\b([a-z']{1,64})(?:,[ \t]*|[ \t]+)\1\b)re"};
    RegexPattern dottedEmail{
        R"re((?i)\b([a-z0-9]+)[ \t]+dot[ \t]+([a-z0-9]+)[ \t]+at[ \t]+([a-z0-9-]+)[ \t]+dot[ \t]+(com|io|app|ai|dev|co|org|net|edu|gov|au|uk|me|gg|sh|xyz|tech|cloud)\b)re"};
    RegexPattern email{
        R"re((?i)\b([a-z0-9._-]+)[ \t]+at[ \t]+([a-z0-9-]+)[ \t]+dot[ \t]+(com|io|app|ai|dev|co|org|net|edu|gov|au|uk|me|gg|sh|xyz|tech|cloud)\b)re"};
    RegexPattern domain{
        R"re((?i)\b([a-z0-9-]+)[ \t]+dot[ \t]+(com|io|app|ai|dev|co|org|net|edu|gov|au|uk|me|gg|sh|xyz|tech|cloud|tv|so)\b)re"};
    RegexPattern path{
        R"re((?i)\b([a-z0-9-]+\.(?:com|io|app|ai|dev|co|org|net|edu|gov|au|uk|me|gg|sh|xyz|tech|cloud|tv|so))[ \t]+(?:forward[ \t]+)?slash[ \t]+([a-z0-9_-]+))re"};
    RegexPattern commaBeforeEnd{R"re(,[ \t]*([.?!]))re"};
    // Blanks before a mark, or before a full stop not followed by a letter or digit.
    RegexPattern blankBeforeMark{R"re([ \t]+(?:([,;:?!])|\.(?![A-Za-z0-9])))re"};
    RegexPattern markTouchingLetter{R"re(([,;?!])([A-Za-z]))re"};
    RegexPattern stopTouchingWord{R"re(([a-z]{2,})\.([A-Z][a-z]))re"};
    RegexPattern blankRun{R"re([ \t]{2,})re"};
    RegexPattern manyNewlines{R"re(\n{3,})re"};

    RegexPattern bulletMarker{
        R"re((?i)\b(?:next[ \t]+)?bullet(?:[ \t]+(?:point|one|two|three|four|five|six|seven|eight|nine|ten|\d+))?[:.,]?[ \t]+)re"};
    RegexPattern numberMarker{
        R"re((?i)\b(?:number|point|step|item)[ \t]+(one|two|three|four|five|six|seven|eight|nine|ten|\d+)[:.,]?[ \t]+)re"};
    RegexPattern firstOrdinal{R"re((?i)\bfirst(?:ly)?,[ \t]+)re"};
    RegexPattern secondOrdinal{R"re((?i)\bsecond(?:ly)?,[ \t]+)re"};
    RegexPattern ordinalMarker{
        R"re((?i)\b(?:first(?:ly)?|second(?:ly)?|third(?:ly)?|fourth(?:ly)?|fifth(?:ly)?|finally),[ \t]+)re"};
    TechTerms terms;

    RegexPattern loneI{R"re(\bi\b)re"};
    RegexPattern listMarker{R"re(^(?:- |\d+\. )?)re"};
    RegexPattern sentenceStart{R"re(([.!?][ \t]+)([a-z]))re"};
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

// Whether the text holds `literal`, ASCII letters in any case. A quick test before a pattern
// that cannot match without it; only for literals without "k" or "s", whose case-insensitive
// match includes a letter outside ASCII (the Kelvin sign, the long s).
bool mentions(std::string_view text, std::string_view literal) {
    const auto same = [](char inText, char inLiteral) {
        return inText == inLiteral || (inLiteral >= 'a' && inLiteral <= 'z' && (inText | 0x20) == inLiteral);
    };
    return std::search(text.begin(), text.end(), literal.begin(), literal.end(), same) != text.end();
}

bool isListItemTrim(UChar32 c) { return isWhiteSpaceOrNewline(c) || c == ',' || c == ';'; }
bool isLineTrim(UChar32 c) { return isSpaceOrTab(c) || c == ','; }

// The text before the first marker as a line of its own, then one line per marker with the
// text up to the next marker, written after `label(position)`; empty pieces are left out.
template <typename Label>
std::string listLines(std::string_view text, const std::vector<Match>& markers, Label label) {
    std::vector<std::string> lines;
    const std::string_view lead = trimmedBy(text.substr(0, markers.front().begin()), isListItemTrim);
    if (!lead.empty()) lines.emplace_back(lead);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const std::size_t end = i + 1 < markers.size() ? markers[i + 1].begin() : text.size();
        const std::string_view item = trimmedBy(text.substr(markers[i].end(), end - markers[i].end()), isListItemTrim);
        if (!item.empty()) lines.push_back(label(i + 1) + std::string(item));
    }
    std::string joined;
    for (const auto& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    return joined;
}

std::string numbered(std::size_t position) { return std::to_string(position) + ". "; }

std::string formatSpokenLists(const std::string& text) {
    const Patterns& p = patterns();
    if (const auto bullets = p.bulletMarker.findAll(text); bullets.size() >= 2) {
        return listLines(text, bullets, [](std::size_t) { return std::string("- "); });
    }
    if (const auto numbers = p.numberMarker.findAll(text); numbers.size() >= 2) {
        return listLines(text, numbers, numbered);
    }
    if (p.firstOrdinal.foundIn(text) && p.secondOrdinal.foundIn(text)) {
        if (const auto ordinals = p.ordinalMarker.findAll(text); ordinals.size() >= 2) {
            return listLines(text, ordinals, numbered);
        }
    }
    return text;
}

std::string polishCommonTechTerms(const std::string& text) { return patterns().terms.applied(text); }

// An address, domain or link keeps its first letter as written.
bool looksLikeAddress(std::string_view rest) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    const std::string_view word = rest.substr(start, rest.find(' ', start) - start);
    return word.find_first_of(".@") != std::string_view::npos || word.starts_with("http");
}

std::string capitalisedFirstCharacter(std::string_view rest) {
    const std::size_t length = firstGraphemeLength(rest);
    if (length == 0) return std::string(rest);
    UChar32 first;
    std::size_t offset = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(rest.data()), offset, rest.size(), first);
    if (first < 0 || !u_islower(first)) return std::string(rest);
    return uppercased(rest.substr(0, length)) + std::string(rest.substr(length));
}

std::string polishedLine(std::string_view rawLine) {
    const std::string_view line = trimmedBy(rawLine, isLineTrim);
    if (line.empty()) return {};
    const std::size_t markerLength = patterns().listMarker.findFirst(line).value().end();
    const std::string_view rest = line.substr(markerLength);
    return std::string(line.substr(0, markerLength)) +
           (looksLikeAddress(rest) ? std::string(rest) : capitalisedFirstCharacter(rest));
}

// The line rule. Its patterns never reach across a line break and trimming a line's blanks and
// commas changes none of their matches, so they run once over the whole text, not per line. A
// contracted "i'm" needs no pattern of its own: the apostrophe ends the lone "i".
std::string polishedLines(const std::string& text) {
    const Patterns& p = patterns();
    const std::string withCapitalI = p.loneI.replaceAll(text, "I");
    std::string joined;
    for (std::size_t start = 0;;) {
        const std::size_t newline = withCapitalI.find('\n', start);
        joined += polishedLine(std::string_view(withCapitalI).substr(start, newline - start));
        if (newline == std::string::npos) break;
        joined += '\n';
        start = newline + 1;
    }
    return p.sentenceStart.replaceAll(joined, [](const Match& m) { return group(m, 1) + uppercased(m.group(2)); });
}

std::string withSpokenAddresses(std::string text) {
    const Patterns& p = patterns();
    if (mentions(text, "dot")) {  // a spoken address, domain or ending holds a spoken dot
        text = p.dottedEmail.replaceAll(text, [](const Match& m) {
            return lower(m, 1) + "." + lower(m, 2) + "@" + lower(m, 3) + "." + lower(m, 4);
        });
        text = p.email.replaceAll(text,
                                  [](const Match& m) { return lower(m, 1) + "@" + lower(m, 2) + "." + lower(m, 3); });
        text = p.domain.replaceAll(text, [](const Match& m) {
            const std::string word = lower(m, 1);
            if (std::find(kDomainStopWords.begin(), kDomainStopWords.end(), word) != kDomainStopWords.end()) {
                return group(m, 1) + " ." + lower(m, 2);
            }
            return word + "." + lower(m, 2);
        });
    }
    if (!mentions(text, "la")) return text;  // of "slash"; an "s" may also be written as "ſ"
    return p.path.replaceAll(text, [](const Match& m) { return lower(m, 1) + "/" + lower(m, 2); });
}

std::string withoutFillers(std::string text) {
    const Patterns& p = patterns();
    text = p.wordFragment.replaceAll(text, [](const Match& m) { return group(m, 1); });
    if (mentions(text, "..") || mentions(text, "…")) {
        text = p.finalEllipsis.replaceAll(text, ".");
        text = p.ellipsis.replaceAll(text, " ");
    }
    if (mentions(text, "new")) {
        text = p.layoutCommand.replaceAll(text, [](const Match& m) { return m.group(1).empty() ? "\n" : "\n\n"; });
    }
    text = p.filler.replaceAll(text, " ");
    text = p.leadingFiller.replaceAll(text, [](const Match& m) { return group(m, 1); });
    text = p.commaFiller.replaceAll(text, ",");
    text = p.youKnow.replaceAll(text, " ");
    text = p.strayStop.replaceAll(text, [](const Match& m) { return group(m, 1) + " " + lower(m, 2) + group(m, 3); });
    // Twice, so that a word said three times is left once; a first pass that found nothing
    // leaves nothing for the second.
    const std::size_t before = text.size();
    text = p.repeatedWord.replaceAll(text, [](const Match& m) { return group(m, 1); });
    if (text.size() != before) text = p.repeatedWord.replaceAll(text, [](const Match& m) { return group(m, 1); });
    return text;
}

std::string withMendedSpacing(std::string text) {
    const Patterns& p = patterns();
    text = p.commaBeforeEnd.replaceAll(text, [](const Match& m) { return group(m, 1); });
    text = p.blankBeforeMark.replaceAll(text, [](const Match& m) { return m.group(1).empty() ? "." : group(m, 1); });
    text = p.markTouchingLetter.replaceAll(text, [](const Match& m) { return group(m, 1) + " " + group(m, 2); });
    text = p.stopTouchingWord.replaceAll(text, [](const Match& m) { return group(m, 1) + ". " + group(m, 2); });
    return p.blankRun.replaceAll(text, " ");
}

}  // namespace

std::string smartPolishDeterministic(std::string_view input) {
    const std::string repaired = repairedUtf8(input);
    std::string text(trimmedBy(repaired, isWhiteSpaceOrNewline));
    if (text.empty()) return {};
    text = withoutFillers(std::move(text));
    text = withSpokenAddresses(std::move(text));
    text = withMendedSpacing(std::move(text));
    text = formatSpokenLists(text);
    text = polishCommonTechTerms(text);
    text = polishedLines(text);
    text = patterns().manyNewlines.replaceAll(text, "\n\n");
    return std::string(trimmedBy(text, isWhiteSpaceOrNewline));
}

}  // namespace ravu::RavuAudioUtilities
