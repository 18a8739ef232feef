/*
 * Creates, reads and writes identifiers as 16 bytes, high nibble first in text. Random ones come
 * straight from the kernel source, with the version and variant bits then forced.
 */
#include "core/support/Uuid.h"

#include "core/support/HexDigit.h"
#include "core/support/SystemRandom.h"

namespace ravu {

namespace {

constexpr std::array<std::size_t, 4> kHyphenPositions = {8, 13, 18, 23};

bool isHyphenPosition(std::size_t index) {
    for (const auto position : kHyphenPositions) {
        if (position == index) return true;
    }
    return false;
}

}  // namespace

Uuid Uuid::random() {
    Storage bytes;
    fillSystemRandom(bytes);
    // Keeps the low four bits: 0xAB becomes 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // 36 characters less four hyphens leave 32 digits, so `nibble` stays within the 16 bytes.
    if (text.size() != 36) return std::nullopt;
    Storage bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int value = hexDigitValue(text[i]);
        if (value < 0) return std::nullopt;
        // An even nibble fills the high half and an odd one the low half, so "A3" gives 0xA0, then
        // 0xA3.
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] | (value << (nibble % 2 == 0 ? 4 : 0)));
        ++nibble;
    }
    return Uuid(bytes);
}

std::string Uuid::toString() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kDigits[m_bytes[i] >> 4];
        out += kDigits[m_bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace ravu
