#include "core/support/UnicodeText.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace ravu {
namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
struct TextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// Byte offset after the first `limit` characters (or the end); the number found goes to `found`.
std::size_t offsetAfterCharacters(std::string_view utf8, std::size_t limit, std::size_t& found) {
    found = 0;
    if (utf8.empty() || limit == 0) return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, TextCloser> text(
        utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status));
    std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    if (U_FAILURE(status)) return utf8.size();
    ubrk_setUText(iterator.get(), text.get(), &status);
    if (U_FAILURE(status)) return utf8.size();
    // Indexes of a break iterator over UTF-8 UText are byte offsets.
    std::int32_t boundary = ubrk_first(iterator.get());
    while (found < limit) {
        const std::int32_t next = ubrk_next(iterator.get());
        if (next == UBRK_DONE) break;
        boundary = next;
        ++found;
    }
    return static_cast<std::size_t>(boundary);
}

}  // namespace

std::size_t countUserCharacters(std::string_view utf8) {
    std::size_t found = 0;
    offsetAfterCharacters(utf8, utf8.size(), found);
    return found;
}

std::string prefixUserCharacters(std::string_view utf8, std::size_t count) {
    // Every character takes at least one byte.
    if (utf8.size() <= count) return std::string(utf8);
    std::size_t found = 0;
    return std::string(utf8.substr(0, offsetAfterCharacters(utf8, count, found)));
}

std::string_view trimWhitespaceAndNewlines(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 codePoint = 0;
        U8_NEXT(bytes, next, length, codePoint);
        if (codePoint < 0 || !u_isUWhiteSpace(codePoint)) break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 codePoint = 0;
        U8_PREV(bytes, start, previous, codePoint);
        if (codePoint < 0 || !u_isUWhiteSpace(codePoint)) break;
        end = previous;
    }
    return utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace ravu
