#pragma once

#include <string>
#include <string_view>

namespace ravu {

// "RAVU-" + 4 symbols + "-" + 4 symbols, each drawn from capital letters without I and O and the
// digits 2 to 9 with the system's secure random source.
std::string generateSupportID();

// Exactly three non-empty pieces between "-" (empty pieces are dropped first): "RAVU" and two of
// four characters each. The symbols are not checked against the alphabet.
bool isValidSupportID(std::string_view text);

// The pairing URI prefix and what follows it become "[REDACTED]"; the result is cut to 240
// characters after that, so a prefix near the end can leave the marker shortened.
std::string redactSensitiveTokens(std::string_view text);

}  // namespace ravu
