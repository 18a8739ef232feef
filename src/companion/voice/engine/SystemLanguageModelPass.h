#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravu {

// The instructions of the system language model's polish session, with the front application's
// name and the personal dictionary as stored.
std::string systemPolishInstructions(std::string_view appName, std::string_view customVocabulary);

// The model's answer trimmed of white space and then of straight and curly double quotes. Absent
// when nothing is left or when it has more characters than 1.55 times the input's, plus 60: an
// answer that long is commentary, not the transcript.
std::optional<std::string> acceptedSystemPolish(std::string_view answer, std::string_view input);

}  // namespace ravu
