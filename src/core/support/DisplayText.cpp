/*
 * Cleans text in three steps whose order matters: repair the UTF-8, drop unwanted code points,
 * then cut to length. Repairing first means the decoding loop meets only well-formed sequences,
 * and cutting last means removed characters do not use up the limit.
 */
#include "core/support/DisplayText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "core/support/UnicodeText.h"

namespace ravu {
namespace {

// These have the Unicode category "format", not "control", so the category test in isRemoved
// misses them. The joiners U+200C and U+200D are not listed and stay, as joined emoji need them.
bool isBidiFormatting(UChar32 c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isRemoved(UChar32 c) {
    const auto category = static_cast<UCharCategory>(u_charType(c));
    return category == U_CONTROL_CHAR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR ||
           isBidiFormatting(c);
}

}  // namespace

std::string displaySafeText(std::string_view text, std::size_t maxCharacters) {
    const std::string repaired = repairedUtf8(text);
    std::string kept;
    kept.reserve(repaired.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(repaired.data());
    const auto length = static_cast<std::int32_t>(repaired.size());
    for (std::int32_t offset = 0; offset < length;) {
        const std::int32_t start = offset;
        UChar32 c = 0;
        // U8_NEXT moves offset past the code point, so start to offset is its byte range.
        U8_NEXT(bytes, offset, length, c);
        if (!isRemoved(c))
            kept.append(repaired, static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start));
    }
    return std::string(graphemePrefix(kept, maxCharacters));
}

}  // namespace ravu
