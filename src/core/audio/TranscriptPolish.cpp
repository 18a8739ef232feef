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

struct TechTerm {
    RegexPattern pattern;
    std::string_view replacement;
};

std::string alternation(std::span<const std::string_view> words) {
    std::string joined;
    for (const auto word : words) {
        if (!joined.empty()) joined += '|';
        joined += word;
    }
    return joined;
}

std::vector<TechTerm> techTerms() {
    namespace vocabulary = ProductVocabulary;
    const auto& halves = vocabulary::kInterfaceFrameworkNameHalves;
    std::vector<TechTerm> terms;
    const auto add = [&terms](const std::string& pattern, std::string_view replacement) {
        terms.push_back({RegexPattern(pattern), replacement});
    };
    add(R"re((?i)\b(?:)re" + alternation(vocabulary::kProductNameSoundAlikes) + R"re()[ \t]+app\b)re", "Ravu app");
    add(R"re((?i)\b(?:whisper[ \t]*flow|whispr[ \t]*flow)\b)re", "Wispr Flow");
    add(R"re((?i)\btest[ \t]+flight\b)re", "TestFlight");
    add(R"re((?i)\bmac[ \t]+mini\b)re", "Mac mini");
    add(R"re((?i)\bmac[ \t]*book\b)re", "MacBook");
    add(R"re((?i)\bvision[ \t]+pro\b)re", "Vision Pro");
    add(R"re((?i)\bair[ \t]*pods\b)re", "AirPods");
    add(R"re((?i)\bpost[ \t]+hog\b)re", "PostHog");
    add(R"re((?i)\btail[ \t]+scale\b)re", "Tailscale");
    add(R"re((?i)\bchat[ \t]*gpt\b)re", "ChatGPT");
    add(R"re((?i)\bgit[ \t]*hub\b)re", "GitHub");
    add(R"re((?i)\bcloud[ \t]*flare\b)re", "Cloudflare");
    add(R"re((?i)\b)re" + std::string(halves[0]) + R"re([ \t]*)re" + std::string(halves[1]) + R"re(\b)re",
        vocabulary::kInterfaceFrameworkName);
    add(R"re((?i)\bx[ \t]*code\b)re", "Xcode");
    add(R"re((?i)\biphone\b)re", "iPhone");
    add(R"re((?i)\bipad\b)re", "iPad");
    add(R"re((?i)\bipados\b)re", "iPadOS");
    add(R"re((?i)\bmacos\b)re", "macOS");
    add(R"re((?i)\bwatchos\b)re", "watchOS");
    add(R"re((?i)\bvisionos\b)re", "visionOS");
    add(R"re((?i)\bios\b)re", "iOS");
    return terms;
}

struct Patterns {
    RegexPattern wordFragment{R"re(\b[A-Za-z]{1,6}-[ \t]+([A-Za-z]))re"};
    RegexPattern finalEllipsis{R"re((?:\.{2,}|…)[ \t]*$)re"};
    RegexPattern ellipsis{R"re([ \t]*(?:\.{2,}|…)[ \t]*)re"};
    RegexPattern newParagraph{R"re((?i)[, \t]*\bnew paragraph\b[., \t]*)re"};
    RegexPattern newLine{R"re((?i)[, \t]*\bnew line\b[., \t]*)re"};
    // "uh-huh" comes first: after "uh+" it could never match, and "-huh" would be left behind.
    RegexPattern filler{R"re((?i)\b(?:uh-huh|um+|uh+|erm+|hmm+)\b[, \t]*)re"};
    RegexPattern openingFiller{R"re((?i)^(?:like|so|well),[ \t]+)re"};
    RegexPattern sentenceFiller{R"re((?i)([.!?\n][ \t]*)(?:like|so|well),[ \t]+)re"};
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
    RegexPattern blankBeforeMark{R"re([ \t]+([,;:?!]))re"};
    RegexPattern blankBeforeStop{R"re([ \t]+\.(?![A-Za-z0-9]))re"};
    RegexPattern markTouchingLetter{R"re(([,;?!])([A-Za-z]))re"};
    // Only from a word's first letter: a later start would read the same letters to the same end.
    RegexPattern stopTouchingWord{R"re((?<![a-z])([a-z]{2,})\.([A-Z][a-z]))re"};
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
    std::vector<TechTerm> terms = techTerms();

    RegexPattern loneI{R"re(\bi\b)re"};
    RegexPattern contractedI{R"re(\bi'(m|ve|ll|d)\b)re"};
    RegexPattern listMarker{R"re(^(?:- |\d+\. )?)re"};
    RegexPattern sentenceStart{R"re(([.!?][ \t]+)([a-z]))re"};
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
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

std::string polishCommonTechTerms(std::string text) {
    for (const auto& term : patterns().terms) text = term.pattern.replaceAll(text, term.replacement);
    return text;
}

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
    const Patterns& p = patterns();
    const std::string_view trimmed = trimmedBy(rawLine, isLineTrim);
    if (trimmed.empty()) return {};
    std::string line = p.loneI.replaceAll(trimmed, "I");
    line = p.contractedI.replaceAll(line, [](const Match& m) { return "I'" + group(m, 1); });

    const std::size_t markerLength = p.listMarker.findFirst(line).value().end();
    const std::string_view rest = std::string_view(line).substr(markerLength);
    line =
        line.substr(0, markerLength) + (looksLikeAddress(rest) ? std::string(rest) : capitalisedFirstCharacter(rest));
    return p.sentenceStart.replaceAll(line, [](const Match& m) { return group(m, 1) + uppercased(m.group(2)); });
}

std::string polishedLines(const std::string& text) {
    std::string joined;
    std::size_t start = 0;
    while (true) {
        const std::size_t newline = text.find('\n', start);
        joined += polishedLine(std::string_view(text).substr(start, newline - start));
        if (newline == std::string::npos) return joined;
        joined += '\n';
        start = newline + 1;
    }
}

std::string withSpokenAddresses(std::string text) {
    const Patterns& p = patterns();
    text = p.dottedEmail.replaceAll(
        text, [](const Match& m) { return lower(m, 1) + "." + lower(m, 2) + "@" + lower(m, 3) + "." + lower(m, 4); });
    text = p.email.replaceAll(text, [](const Match& m) { return lower(m, 1) + "@" + lower(m, 2) + "." + lower(m, 3); });
    text = p.domain.replaceAll(text, [](const Match& m) {
        const std::string word = lower(m, 1);
        if (std::find(kDomainStopWords.begin(), kDomainStopWords.end(), word) != kDomainStopWords.end()) {
            return group(m, 1) + " ." + lower(m, 2);
        }
        return word + "." + lower(m, 2);
    });
    return p.path.replaceAll(text, [](const Match& m) { return lower(m, 1) + "/" + lower(m, 2); });
}

std::string withoutFillers(std::string text) {
    const Patterns& p = patterns();
    text = p.wordFragment.replaceAll(text, [](const Match& m) { return group(m, 1); });
    text = p.finalEllipsis.replaceAll(text, ".");
    text = p.ellipsis.replaceAll(text, " ");
    text = p.newParagraph.replaceAll(text, "\n\n");
    text = p.newLine.replaceAll(text, "\n");
    text = p.filler.replaceAll(text, " ");
    text = p.openingFiller.replaceAll(text, "");
    text = p.sentenceFiller.replaceAll(text, [](const Match& m) { return group(m, 1); });
    text = p.commaFiller.replaceAll(text, ",");
    text = p.youKnow.replaceAll(text, " ");
    text = p.strayStop.replaceAll(text, [](const Match& m) { return group(m, 1) + " " + lower(m, 2) + group(m, 3); });
    for (int pass = 0; pass < 2; ++pass) {  // twice, so that a word said three times is left once
        text = p.repeatedWord.replaceAll(text, [](const Match& m) { return group(m, 1); });
    }
    return text;
}

std::string withMendedSpacing(std::string text) {
    const Patterns& p = patterns();
    text = p.commaBeforeEnd.replaceAll(text, [](const Match& m) { return group(m, 1); });
    text = p.blankBeforeMark.replaceAll(text, [](const Match& m) { return group(m, 1); });
    text = p.blankBeforeStop.replaceAll(text, ".");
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
    text = polishCommonTechTerms(std::move(text));
    text = polishedLines(text);
    text = patterns().manyNewlines.replaceAll(text, "\n\n");
    return std::string(trimmedBy(text, isWhiteSpaceOrNewline));
}

}  // namespace ravu::RavuAudioUtilities
