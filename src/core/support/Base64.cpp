/*
 * Converts bytes to base64 text in two alphabets and decodes the standard one. Encoding takes 3
 * bytes as 4 groups of 6 bits and handles a tail of 1 or 2 bytes apart. Decoding looks characters
 * up in a table built at compile time and shifts bytes out of a small accumulator, refusing any
 * text that the padded encoder would not produce.
 */
#include "core/support/Base64.h"

#include <array>

namespace ravu {

namespace {

constexpr std::string_view kStandardAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::uint8_t kInvalid = 0xFF;

// Characters outside the standard alphabet keep kInvalid, which cannot clash with an index since
// those end at 63.
constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kInvalid);
    for (std::size_t i = 0; i < kStandardAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kStandardAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}
constexpr auto kDecodeTable = makeDecodeTable();

std::string encodeWith(ByteView bytes, std::string_view alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += alphabet[(group >> 18) & 0x3F];
        out += alphabet[(group >> 12) & 0x3F];
        out += alphabet[(group >> 6) & 0x3F];
        out += alphabet[group & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0) return out;
    // A missing second byte counts as zero. The single byte 4D gives the indexes 19 and 16, so
    // "TQ", and padding makes it "TQ==".
    const std::uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out += alphabet[(group >> 18) & 0x3F];
    out += alphabet[(group >> 12) & 0x3F];
    if (rest == 2) out += alphabet[(group >> 6) & 0x3F];
    if (pad) out.append(rest == 2 ? 1 : 2, '=');
    return out;
}

}  // namespace

std::string base64Encode(ByteView bytes) { return encodeWith(bytes, kStandardAlphabet, true); }

std::string base64UrlEncodeUnpadded(ByteView bytes) { return encodeWith(bytes, kUrlAlphabet, false); }

std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // A non-empty text has at least 4 characters here, so the second to last one exists.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t dataChars = text.size() - padding;

    Bytes out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t i = 0; i < dataChars; ++i) {
        const std::uint8_t value = kDecodeTable[static_cast<unsigned char>(text[i])];
        if (value == kInvalid) return std::nullopt;  // also catches "=" before the end
        accumulator = (accumulator << 6) | value;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(accumulator >> bits));
            // Drops the bits already written, so at most 4 are carried over. For "TQ==" the 12
            // bits hold 1232: the byte is 1232 >> 4 = 77 and the rest is 0, while "TR==" leaves 1
            // and is refused.
            accumulator &= (1u << bits) - 1;
        }
    }
    // Leftover bits must be zero, or two texts would decode to the same bytes.
    if (accumulator != 0) return std::nullopt;
    return out;
}

}  // namespace ravu
