#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ravu {

// The prompt keeps well inside the decoder's 224-token context.
inline constexpr std::size_t kMaxPromptTokens = 160;

// What the recogniser is primed with: the front application's name and the personal dictionary
// (trimmed), those that are not empty, joined by ", ". Empty means no prompt.
std::string recognitionPromptText(std::string_view appName, std::string_view customDictionary);

// The prompt from the tokens of " " + the prompt text: the ordinary tokens (below
// `firstSpecialTokenId`) in order, at most kMaxPromptTokens of them.
std::vector<int> recognitionPromptTokens(const std::vector<int>& encoded, int firstSpecialTokenId);

}  // namespace ravu
