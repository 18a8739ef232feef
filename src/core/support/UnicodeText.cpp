/*
 * Compares, validates, repairs, segments, case-maps and trims UTF-8 text with ICU. Validation,
 * repair and trimming decode the bytes in place, while comparison and case mapping go through
 * ICU's UTF-16 strings. The grapheme functions share one walk over character boundaries, which
 * uses a break iterator kept per thread and pointed at the new text for each walk. That iterator
 * is the only state this code keeps between calls.
 */
#include "core/support/UnicodeText.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace ravu {
namespace {

// ICU turns ill-formed sequences into U+FFFD here, so bad input does not fail the conversion.
icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

struct BreakIteratorDeleter {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// Opening a break iterator loads its rules, so each thread keeps one.
UBreakIterator* characterBreaks() {
    // A failed open throws before the variable is initialised, so the next call on that thread
    // tries again.
    thread_local const std::unique_ptr<UBreakIterator, BreakIteratorDeleter> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* opened = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU character breaks: ") + u_errorName(status));
        return std::unique_ptr<UBreakIterator, BreakIteratorDeleter>(opened);
    }();
    return iterator.get();
}

// Visits the grapheme boundaries after the start of `text` until `visit` returns false.
template <typename Visitor>
void forEachGraphemeEnd(std::string_view text, Visitor visit) {
    if (text.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUTF8(&utext, text.data(), static_cast<std::int64_t>(text.size()), &status);
    UBreakIterator* breaks = characterBreaks();
    // Replaces the text left from the previous walk on this thread, so `visit` must not start
    // another walk. ICU calls do nothing once `status` holds a failure, so one check covers both
    // the open and this call.
    ubrk_setUText(breaks, &utext, &status);
    if (U_FAILURE(status)) {
        utext_close(&utext);
        throw std::runtime_error(std::string("ICU character breaks: ") + u_errorName(status));
    }
    // Boundaries come as byte offsets, since the iterator reads through a UTF-8 UText.
    for (std::int32_t end = ubrk_next(breaks); end != UBRK_DONE; end = ubrk_next(breaks)) {
        if (!visit(static_cast<std::size_t>(end))) break;
    }
    utext_close(&utext);
}

// Where the code point that ends at `end` starts, and which it is; a byte that ends no well-formed
// sequence stands alone as an ill-formed one (negative `c`).
std::int64_t startOfCodePointBefore(const std::uint8_t* bytes, std::int64_t begin, std::int64_t end, UChar32& c) {
    // Steps back over at most three trail bytes, then decodes forward to see whether the sequence
    // really ends at `end`. For C3 A9 with `end` 2 it backs up to 0 and decodes to 2, giving 0.
    // For 61 80 the decode from 0 stops at 1, so the 80 stands alone and the result is 1.
    std::int64_t start = end - 1;
    while (start > begin && end - start < U8_MAX_LENGTH && U8_IS_TRAIL(bytes[start])) --start;
    std::int64_t next = start;
    U8_NEXT(bytes, next, end, c);
    if (next == end) return start;
    c = U_SENTINEL;
    return end - 1;
}

}  // namespace

bool canonicallyEquivalent(std::string_view lhs, std::string_view rhs) {
    if (lhs == rhs) return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return false;
    // NFD gives canonically equivalent texts the same code units, so plain equality decides. An
    // ICU failure counts as not equivalent.
    const auto left = normalizer->normalize(fromUtf8(lhs), status);
    const auto right = normalizer->normalize(fromUtf8(rhs), status);
    return U_SUCCESS(status) && left == right;
}

bool isWellFormedUtf8(std::string_view text) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    for (std::int64_t offset = 0; offset < length;) {
        // With fewer than eight bytes left the word keeps its high bits set, which sends the tail
        // through the decoder. Eleven ASCII bytes take one word step and three single steps.
        std::uint64_t word = kHighBits;
        if (length - offset >= 8) std::memcpy(&word, bytes + offset, sizeof word);
        if ((word & kHighBits) == 0) {
            offset += 8;
            continue;
        }
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string repairedUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    std::string repaired;
    repaired.reserve(text.size());
    std::int64_t copied = 0;  // bytes before this offset are in `repaired`
    for (std::int64_t offset = 0; offset < length;) {
        const std::int64_t start = offset;
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        if (c >= 0) continue;
        // Copies the good run since the last repair. For 61 FF 62 this appends 61, the replacement
        // follows, and the final append adds 62 from offset 2.
        repaired.append(text, static_cast<std::size_t>(copied), static_cast<std::size_t>(start - copied));
        repaired += "\xEF\xBF\xBD";
        copied = offset;
    }
    repaired.append(text, static_cast<std::size_t>(copied));
    return repaired;
}

// A grapheme takes at least one byte, so the byte length is a limit that cuts nothing off.
std::size_t graphemeCount(std::string_view text) { return graphemeCountUpTo(text, text.size()); }

std::size_t graphemeCountUpTo(std::string_view text, std::size_t limit) {
    std::size_t count = 0;
    // The visitor counts before it compares, so a limit of 0 must skip the walk or the result
    // would be 1.
    if (limit > 0) forEachGraphemeEnd(text, [&count, limit](std::size_t) { return ++count < limit; });
    return count;
}

std::size_t firstGraphemeLength(std::string_view text) {
    // Between two ASCII characters there is always a boundary, except inside CR LF.
    const auto ascii = [](char c) { return (c & 0x80) == 0; };
    if (text.size() == 1 || (text.size() >= 2 && ascii(text[0]) && ascii(text[1]) && text.substr(0, 2) != "\r\n")) {
        return 1;
    }
    std::size_t length = 0;
    forEachGraphemeEnd(text, [&length](std::size_t end) {
        length = end;
        return false;
    });
    return length;
}

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
    if (text.size() <= count) return text;  // every grapheme takes at least one byte
    std::size_t length = 0;
    std::size_t taken = 0;
    forEachGraphemeEnd(text, [&](std::size_t end) {
        // Tested before taking, so a `count` of 0 keeps nothing.
        if (taken == count) return false;
        length = end;
        ++taken;
        return true;
    });
    return text.substr(0, length);
}

std::string lowercased(std::string_view text) { return toUtf8(fromUtf8(text).toLower(icu::Locale::getRoot())); }

std::string uppercased(std::string_view text) { return toUtf8(fromUtf8(text).toUpper(icu::Locale::getRoot())); }

bool isWhiteSpaceOrNewline(UChar32 c) { return u_isUWhiteSpace(c); }

bool isSpaceOrTab(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

bool isPunctuation(UChar32 c) { return u_ispunct(c); }

std::string_view trimmedBy(std::string_view text, bool (*trimmed)(UChar32)) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    std::int64_t begin = 0;  // start of the first kept code point
    while (begin < length) {
        std::int64_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        // `c` is negative for ill-formed bytes, so the predicate must be able to take such values.
        if (!trimmed(c)) break;
        begin = next;
    }
    std::int64_t end = length;  // end of the last kept code point
    // Stopping at `begin` leaves the empty text when everything is trimmed.
    while (end > begin) {
        UChar32 c;
        const std::int64_t previous = startOfCodePointBefore(bytes, begin, end, c);
        if (!trimmed(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace ravu
