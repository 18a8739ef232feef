/*
 * Builds the text the polish model reads and tidies the text it writes. The prompt comes in two
 * parts: a constant prefix with the system turn and the worked examples, built once, and a short
 * turn for each request that must follow it directly. The request is split into segments so that a
 * tokenizer can treat the template's control markers as tokens and the user's words as plain text.
 * Two formulas derive from the input's length how much may be generated and how long an accepted
 * answer may be, and cleanedAnswer() strips what the model adds around its text.
 */
#include "companion/voice/polish/LlamaPolishPrompt.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "core/audio/ProductVocabulary.h"
#include "core/support/UnicodeText.h"

namespace ravu::LlamaPolishPrompt {
namespace {

namespace words = ProductVocabulary;

// The raw text and answer are owned strings because the first example is put together at run time
// from the product's names; the application is always a literal.
struct Example {
    std::string_view application;
    std::string raw;
    std::string answer;
};

// Concatenation by appending: GCC 12 reports a false -Wrestrict for a literal followed by "+".
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts) text += part;
    return text;
}

std::string quotedPair(std::string_view heard, std::string_view meant) {
    return joined({"\"", heard, "\" -> \"", meant, "\""});
}

std::string systemMessage() {
    const std::string_view domain = words::kProductWebDomain;
    // Splits at the first dot, so "example.com" is spoken as "example dot com" and a further dot
    // would stay as written. The domain has to contain one.
    const std::string spokenDomain =
        joined({domain.substr(0, domain.find('.')), " dot ", domain.substr(domain.find('.') + 1)});
    const std::string_view mailbox = words::kSupportMailbox;
    const std::string soundAlikeApp = joined({words::kProductNameSoundAlikes[0], " app"});
    const std::string productApp = joined({words::kProductName, " app"});
    // Nothing here may depend on a request, since the decoded result is reused for all of them.
    // Added text also takes room from the dictation, as prefix and turn share one prompt limit.
    return joined({
        "You are an expert on-device speech-to-text editor. Your ONLY job is to clean and polish raw spoken "
        "dictation into crisp, natural, ready-to-send text reflecting what the speaker truly meant.\n"
        "\n"
        "STRICT RULES:\n"
        "1. Resolve false starts, mid-thought restarts, and self-corrections: when the speaker pauses, restarts a "
        "clause, or corrects a specific item (\"Tuesday, actually no Thursday\"; \"email A ... actually make that "
        "email B\"), replace ONLY the matching earlier item (email replaces email, time replaces time) and output "
        "the single cleanest final version without repeating words.\n"
        "2. Repair ASR mishearings and homophones from sentence meaning and the Active App / Personal Dictionary "
        "context (",
        quotedPair("add dictation", "at dictation"),
        ", ",
        quotedPair("track bag", "trackpad"),
        ", ",
        quotedPair("quality keyboard", "QWERTY keyboard"),
        ", ",
        quotedPair(soundAlikeApp, productApp),
        ", ",
        quotedPair("cancer", "cancel"),
        ", ",
        quotedPair("test flight bills", "TestFlight builds"),
        ", ",
        quotedPair("versell", "Vercel"),
        ").\n"
        "3. Fix broken punctuation caused by thinking pauses (\"So you have to be excellent. Add dictation.\" -> "
        "\"So you have to be excellent at dictation.\"). Remove vocal fillers (um, uh, like, you know), stutters, "
        "and unwanted \"...\".\n"
        "4. ALWAYS format spoken emails (",
        quotedPair(joined({mailbox, " at ", spokenDomain}), joined({mailbox, "@", domain})),
        "), URLs (",
        quotedPair(joined({spokenDomain, " slash privacy"}), joined({domain, "/privacy"})),
        "), and clear spoken lists (\"bullet one\u2026 bullet two\u2026\" or \"first\u2026 second\u2026 "
        "third\u2026\" -> clean Markdown list without trailing spaces).\n"
        "5. Preserve the speaker's exact meaning, facts, and conversational voice. NEVER answer questions, NEVER "
        "add commentary, NEVER wrap the output in quotes, and NEVER invent new ideas. Output ONLY the cleaned "
        "text.",
    });
}

// The examples act out the rules above: repaired mishearings and pauses, a restarted thought, a
// corrected appointment with a spoken address, and a list. The last one gains just a comma and a
// question mark, showing that a question is polished and not answered.
std::array<Example, 5> examples() {
    const std::string_view soundAlike = words::kProductNameSoundAlikes[0];
    return {{
        {"Slack",
         joined({"So you have to be excellent. Add dictation. Because the track bag and quality keyboard on the ",
                 soundAlike, " app are already good."}),
         joined({"So you have to be excellent at dictation, because the trackpad and QWERTY keyboard on the ",
                 words::kProductName, " app are already good."})},
        {"Notes",
         "Sometimes you're just pausing to think and the human would continue speaking, either they would start the "
         "whole sentence upfront. So for example, either the human would continue running and starting the whole "
         "sentence upfront, like what I did just then, you have to understand they're not interested in having a "
         "repetition of words and just want the cleanest version.",
         "Sometimes you pause to think and either continue speaking or restart the whole sentence from the beginning, "
         "and you don't want repeated words\u2014you just want the cleanest version of what you meant to say."},
        {"Mail",
         "Hey can we move the demo to Tuesday at 2 PM, actually wait no, make it Thursday at 4 PM and send the invite "
         "to jane dot doe at gmail dot com.",
         "Hey, can we move the demo to Thursday at 4 PM and send the invite to jane.doe@gmail.com?"},
        {"Terminal",
         "There are three things to check. First, the test flight bills on watch os. Second, push to versell. Third, "
         "check post hog analytics.",
         "There are three things to check:\n1. The TestFlight builds on watchOS\n2. Push to Vercel\n3. Check PostHog "
         "analytics"},
        {"Messages", "Hey did you get a chance to check if the build passed yet",
         "Hey, did you get a chance to check if the build passed yet?"},
    }};
}

std::string buildStaticPrefix() {
    std::string prompt = joined({"<|im_start|>system\n", systemMessage(), "\n<|im_end|>\n"});
    bool first = true;
    for (const auto& example : examples()) {
        // The newline goes between examples only. The system turn already ends with one, and the
        // last example ends without, because requestTurn() opens with it; the two sides have to
        // change together.
        if (!first) prompt += '\n';
        first = false;
        prompt += joined({"<|im_start|>user\n[Context: Active App: ", example.application, "]\nRaw dictation:\n",
                          example.raw, "\n<|im_end|>\n<|im_start|>assistant\n", example.answer, "<|im_end|>"});
    }
    return prompt;
}

// The result is a view into the argument, which must outlive it.
std::string_view trimmed(std::string_view text) { return trimmedBy(text, isWhiteSpaceOrNewline); }

// Removes one pair of enclosing quotes; true when it did.
bool dropEnclosingQuotes(std::string& text) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kPairs = {
        {{"\"", "\""}, {"\u201C", "\u201D"}}};
    // A lone quotation mark would otherwise be taken for opening and closing mark at once.
    if (graphemeCount(text) < 2) return false;
    for (const auto& [open, close] : kPairs) {
        // Sizes are in bytes, as a curly quote takes three in UTF-8. Both marks must be of the
        // same kind, so a straight opening with a curly end stays as it is.
        if (text.size() >= open.size() + close.size() && text.starts_with(open) && text.ends_with(close)) {
            text = text.substr(open.size(), text.size() - open.size() - close.size());
            return true;
        }
    }
    return false;
}

}  // namespace

// Built on the first call and then kept for the life of the program, so the reference stays valid.
const std::string& staticPrefix() {
    static const std::string prefix = buildStaticPrefix();
    return prefix;
}

// With the application "Mail", no title and the dictionary "Kubernetes", the pieces read
// "[Context: Active App: Mail | Dictionary: Kubernetes]" and then "Raw dictation:" on the next
// line. With no field set the bracket is left out entirely.
std::vector<Segment> requestTurn(std::string_view trimmedText, const ActiveDictationContext& context) {
    std::vector<Segment> turn{{"\n<|im_start|>user\n", true}};
    const std::array<std::pair<std::string_view, const std::string*>, 3> fields = {
        {{"Active App: ", &context.appName},
         {"Window: ", &context.windowTitle},
         {"Dictionary: ", &context.customVocabulary}}};
    bool anyField = false;
    for (const auto& [label, value] : fields) {
        if (value->empty()) continue;
        // The first field that has a value opens the bracket, whichever it is; later ones are set
        // off by a bar.
        turn.push_back({joined({anyField ? " | " : "[Context: ", label}), true});
        // Window titles and application names come as the desktop has them, not always UTF-8.
        turn.push_back({repairedUtf8(*value), false});
        anyField = true;
    }
    turn.push_back({anyField ? "]\nRaw dictation:\n" : "Raw dictation:\n", true});
    // Marked as plain text, so an end marker that occurs in the dictation cannot close the turn.
    // The caller has already trimmed it.
    turn.push_back({repairedUtf8(trimmedText), false});
    turn.push_back({"\n<|im_end|>\n<|im_start|>assistant\n", true});
    return turn;
}

// Roughly a third of the characters plus 35 percent and 48 spare tokens. For 300 characters: 100,
// then 135, then 183. An input under 51 characters uses the base of 16 and gets 69; from 1449
// characters on the cap stays at 700.
int generationCap(std::size_t characters) {
    const auto base = std::max<std::size_t>(16, characters / 3);
    const auto scaled = static_cast<std::size_t>(static_cast<double>(base) * 1.35) + 48;
    return static_cast<int>(std::min<std::size_t>(scaled, 700));
}

// Leaves room for punctuation and list markup on short inputs: 100 characters allow 235, and an
// empty input would allow 80.
std::size_t longestAcceptedAnswer(std::size_t characters) {
    return static_cast<std::size_t>(static_cast<double>(characters) * 1.55) + 80;
}

std::string cleanedAnswer(std::string_view generated) {
    std::string text = repairedUtf8(generated);
    // The search goes on from the gap itself, because erasing may have moved the next marker
    // there.
    for (auto at = text.find(kEndMarker); at != std::string::npos; at = text.find(kEndMarker, at)) {
        text.erase(at, kEndMarker.size());
    }
    std::string lines;
    lines.reserve(text.size());
    std::size_t start = 0;
    // Copies line by line without the blanks at each end, keeping the line breaks, so "a", two
    // spaces, a break and "b" lose just the spaces. The last line has no break after it and ends
    // the loop.
    while (true) {
        const auto end = text.find('\n', start);
        std::string_view line(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        lines += line;
        if (end == std::string::npos) break;
        lines += '\n';
        start = end + 1;
    }
    std::string answer(trimmed(lines));
    // The quotes are found only after the outer trim, and may themselves enclose blanks, hence the
    // second one. The new string is complete before it replaces the text that the view points
    // into.
    if (dropEnclosingQuotes(answer)) answer = std::string(trimmed(answer));
    return answer;
}

}  // namespace ravu::LlamaPolishPrompt
