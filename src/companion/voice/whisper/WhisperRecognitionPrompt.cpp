/*
 * Builds the text that primes the recogniser and, once that text has been encoded elsewhere, cuts
 * its tokens down to a usable prompt.
 */
#include "companion/voice/whisper/WhisperRecognitionPrompt.h"

#include "core/support/UnicodeText.h"

namespace ravu {

std::string recognitionPromptText(std::string_view appName, std::string_view customDictionary) {
    const std::string_view dictionary = trimmedBy(customDictionary, isWhiteSpaceOrNewline);
    std::string text(appName);
    if (!text.empty() && !dictionary.empty()) text += ", ";
    text += dictionary;
    return text;
}

std::vector<int> recognitionPromptTokens(const std::vector<int>& encoded, int firstSpecialTokenId) {
    std::vector<int> prompt;
    for (const int token : encoded) {
        // Tested before adding, and special tokens are not counted, so up to 160 ordinary ones
        // remain.
        if (prompt.size() == kMaxPromptTokens) break;
        if (token < firstSpecialTokenId) prompt.push_back(token);
    }
    return prompt;
}

}  // namespace ravu
