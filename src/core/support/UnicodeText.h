#pragma once

#include <string_view>

namespace ravu {

// True when two UTF-8 texts are canonically equivalent, so a precomposed "é" (U+00E9) equals
// "e" followed by the combining acute accent (U+0301).
bool canonicallyEquivalent(std::string_view lhs, std::string_view rhs);

}  // namespace ravu
