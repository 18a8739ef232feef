// A name a peer chose for itself (a device name in a greeting or a pairing request), as it is
// shown in the window and written to the log: well-formed UTF-8, no control, line or paragraph
// separator or bidirectional formatting character left, at most 64 characters as a reader counts
// them, and unchanged when cleaned again.

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "FuzzTarget.h"
#include "core/support/DisplayText.h"
#include "core/support/UnicodeText.h"

namespace ravu::fuzz {
namespace {

constexpr std::size_t kShownCharacters = 64;

bool isForbidden(UChar32 c) {
    const auto category = static_cast<UCharCategory>(u_charType(c));
    const bool bidiFormatting =
        c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    return category == U_CONTROL_CHAR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR ||
           bidiFormatting;
}

}  // namespace

std::vector<std::string> fuzzSeeds() {
    return {"Ana's iPad", "Eve\u202E\n\x1b[31m" + std::string(100, 'x'),
            "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb x", "Jos\xe9\r\n\u2028\u2066"};
}

}  // namespace ravu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravu;
    using namespace ravu::fuzz;
    const std::string shown = displaySafeText(textOf(data, size), kShownCharacters);
    require(isWellFormedUtf8(shown), "the shown name is UTF-8");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(shown.data());
    const auto length = static_cast<std::int32_t>(shown.size());
    for (std::int32_t offset = 0; offset < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        require(!isForbidden(c), "no control, separator or bidirectional formatting character is left");
    }
    require(graphemeCount(shown) <= kShownCharacters, "at most 64 characters");
    require(displaySafeText(shown, kShownCharacters) == shown, "cleaning again changes nothing");
    return 0;
}
