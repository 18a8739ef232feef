#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "companion/voice/polish/ActiveDictationContext.h"

namespace ravu {

// The polish prompt in the ChatML chat format and the rules that bound the model's answer.
namespace LlamaPolishPrompt {

inline constexpr std::string_view kEndMarker = "<|im_end|>";

// The system turn and five worked examples: decoded once per load and kept in the KV memory.
const std::string& staticPrefix();

// A piece of the request's turn. Only the fixed template pieces may contain control-token
// markup; text from the user or the desktop is never read as such.
struct Segment {
    std::string text;
    bool parseSpecial = false;
    friend bool operator==(const Segment&, const Segment&) = default;
};

// "\n<|im_start|>user\n", the context line when any field is set, "Raw dictation:\n", the text
// and the assistant's opening, as segments in order. The fields and the text are repaired to
// well-formed UTF-8.
std::vector<Segment> requestTurn(std::string_view trimmedText, const ActiveDictationContext& context);

// The most tokens generated for an input of `characters` characters.
int generationCap(std::size_t characters);
// The longest answer, in characters, that is accepted for such an input.
std::size_t longestAcceptedAnswer(std::size_t characters);

// The generated text made presentable: end markers removed, spaces and tabs at line ends
// removed, the whole trimmed, and one pair of enclosing double quotes (straight or curly) removed.
std::string cleanedAnswer(std::string_view generated);

}  // namespace LlamaPolishPrompt
}  // namespace ravu
