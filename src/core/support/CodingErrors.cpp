/*
 * Renders a coding path as text and builds decoding errors from it. A path is a chain of levels
 * linked to their parents, so it is read from the innermost level outwards and then reversed.
 */
#include "core/support/CodingErrors.h"

#include <algorithm>

namespace ravu {

std::vector<std::string> CodingPath::components() const {
    std::vector<std::string> out;
    // The root has no parent and adds nothing, so an error at the top level has an empty path.
    for (const CodingPath* level = this; level != nullptr && level->m_parent != nullptr; level = level->m_parent) {
        out.push_back(level->m_index == kNoIndex ? std::string(level->m_name) : std::to_string(level->m_index));
    }
    std::reverse(out.begin(), out.end());
    return out;
}

namespace {
// The path items, 2, id gives "... (at items.2.id)"; an empty path leaves the description
// unchanged.
std::string describe(std::string_view description, const std::vector<std::string>& path) {
    std::string text(description);
    if (path.empty()) return text;
    text += " (at ";
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) text += '.';
        text += path[i];
    }
    text += ')';
    return text;
}
}  // namespace

// The path is copied into strings here because its levels live on the stack and are gone once the
// exception unwinds it.
DecodingError::DecodingError(DecodingErrorKind kind, const CodingPath& path, std::string_view description)
    : std::runtime_error(describe(description, path.components())),
      m_kind(kind),
      m_codingPath(path.components()),
      m_description(description) {}

}  // namespace ravu
