#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ravu {

// Text limits and checks that count what a reader sees as one character (an extended grapheme
// cluster: "é" written as e plus a combining accent, or a flag emoji, is one), never bytes, so a
// cut never splits a character. Bytes that are not UTF-8 count as one character each.

std::size_t countUserCharacters(std::string_view utf8);

// The first `count` characters of `utf8`, or all of it when it is shorter.
std::string prefixUserCharacters(std::string_view utf8, std::size_t count);

// Without leading and trailing white space and line breaks (Unicode White_Space, so also no-break
// spaces and U+2028).
std::string_view trimWhitespaceAndNewlines(std::string_view utf8);

}  // namespace ravu
