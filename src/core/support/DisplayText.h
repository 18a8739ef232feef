#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ravu {

// Text from a peer made safe to show or log: ill-formed UTF-8 repaired, control characters
// (C0, DEL, C1, line and paragraph separators) and bidirectional formatting characters removed,
// so it cannot break a log line or reorder the text around it, and cut to `maxCharacters`
// characters as a reader counts them.
std::string displaySafeText(std::string_view text, std::size_t maxCharacters);

}  // namespace ravu
