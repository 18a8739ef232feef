/*
 * Builds the instructions for the system language model and decides whether its answer may replace
 * the transcript. The polish stage calls the first function before asking the model and the second
 * on the reply; a refused reply makes it keep the rule-based text. Nothing is stored between the
 * two calls.
 */
#include "companion/voice/engine/SystemLanguageModelPass.h"

#include <array>

#include "core/audio/ProductVocabulary.h"
#include "core/support/JoinedText.h"
#include "core/support/UnicodeText.h"

namespace ravu {
namespace {

constexpr double kLengthFactor = 1.55;
constexpr std::size_t kLengthAllowance = 60;

bool isDoubleQuote(UChar32 c) { return c == 0x22 || c == 0x201C || c == 0x201D; }

std::string rules() {
    // The first listed sound-alike of the product name serves as the example of a misheard name.
    const std::string soundAlike(ProductVocabulary::kProductNameSoundAlikes.front());
    const std::string product(ProductVocabulary::kProductName);
    const std::array<std::string, 5> lines = {
        "- Resolve mid-thought false starts, full sentence restarts, and self-corrections cleanly \u2014 keep ONLY "
        "the speaker's final intended meaning without repeating clauses.",
        "- Repair ASR homophones & mishearings from sentence context (\"add dictation\" -> \"at dictation\", "
        "\"track bag\" -> \"trackpad\", \"quality keyboard\" -> \"QWERTY keyboard\", \"" +
            soundAlike + " app\" -> \"" + product + " app\").",
        "- Remove filler words (um, uh, like, you know), stutters, ellipses (...), and false pause periods.",
        "- Format spoken domains, emails, paths, and spoken bullet/numbered lists cleanly.",
        "- Never answer questions or add commentary. Output ONLY the cleaned text without surrounding quotes.",
    };
    return joined(lines, "\n");
}

}  // namespace

std::string systemPolishInstructions(std::string_view appName, std::string_view customVocabulary) {
    std::string text =
        "You are a meticulous on-device voice-to-text editor polishing raw spoken dictation for a Linux desktop "
        "user.\nActive App: ";
    text += appName;
    text += ". Personal Dictionary: ";
    text += customVocabulary;
    text += ".\nRules:\n";
    text += rules();
    return text;
}

std::optional<std::string> acceptedSystemPolish(std::string_view answer, std::string_view input) {
    // Kept in a named variable because `trimmed` is only a view into it.
    const std::string repaired = repairedUtf8(answer);
    // White space goes first, since quotes are only found at the very ends. Spaces inside the
    // quotes therefore stay, and an answer of just two quotes becomes empty and is refused.
    const std::string_view trimmed = trimmedBy(trimmedBy(repaired, isWhiteSpaceOrNewline), isDoubleQuote);
    if (trimmed.empty()) return std::nullopt;
    // Counted in graphemes, so an accented letter made of several code points is one. An input of
    // 11 gives 17.05, cut to 17, plus 60: 77 characters pass and 78 are refused. The fixed
    // allowance leaves short inputs room to grow.
    const auto limit =
        static_cast<std::size_t>(static_cast<double>(graphemeCount(input)) * kLengthFactor) + kLengthAllowance;
    if (graphemeCount(trimmed) > limit) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace ravu
