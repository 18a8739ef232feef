#pragma once

#include <unicode/umachine.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace ravu {

// True when two UTF-8 texts are canonically equivalent, so a precomposed "é" (U+00E9) equals
// "e" followed by the combining acute accent (U+0301).
bool canonicallyEquivalent(std::string_view lhs, std::string_view rhs);

// True when the text is well-formed UTF-8 (no overlong form, surrogate or value past U+10FFFF).
// Runs of ASCII are checked eight bytes at a time.
bool isWellFormedUtf8(std::string_view text);

// The text with every ill-formed UTF-8 sequence (each maximal subpart, as Unicode recommends)
// replaced by U+FFFD; valid text comes back unchanged.
std::string repairedUtf8(std::string_view text);

// Characters as a reader counts them: extended grapheme clusters of valid UTF-8 text.
std::size_t graphemeCount(std::string_view text);
// The same count, but it stops at `limit`: min(graphemeCount(text), limit), whatever the length.
std::size_t graphemeCountUpTo(std::string_view text, std::size_t limit);
// Byte length of the first grapheme cluster (0 for the empty text).
std::size_t firstGraphemeLength(std::string_view text);
// The first `count` grapheme clusters (all of the text when it has fewer): a cut by characters as
// a reader counts them, which never splits one.
std::string_view graphemePrefix(std::string_view text, std::size_t count);

// Full Unicode case mappings without language rules ("ß" upper-cases to "SS").
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// Code-point classes used for trimming.
bool isWhiteSpaceOrNewline(UChar32 c);  // Unicode White_Space
bool isSpaceOrTab(UChar32 c);           // space separators and the tab, no line breaks
bool isPunctuation(UChar32 c);          // general categories P*

// The text without the leading and trailing code points for which `trimmed(c)` holds.
std::string_view trimmedBy(std::string_view text, bool (*trimmed)(UChar32));

}  // namespace ravu
