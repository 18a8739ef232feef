#include "core/support/UnicodeText.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace ravu {

namespace {

icu::UnicodeString toNfd(const icu::Normalizer2& normalizer, std::string_view text, UErrorCode& status) {
    return normalizer.normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size()))), status);
}

}  // namespace

bool canonicallyEquivalent(std::string_view lhs, std::string_view rhs) {
    if (lhs == rhs) return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return false;
    const auto left = toNfd(*normalizer, lhs, status);
    const auto right = toNfd(*normalizer, rhs, status);
    return U_SUCCESS(status) && left == right;
}

}  // namespace ravu
