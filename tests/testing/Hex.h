/*
 * Turns hexadecimal text into bytes and back; text that does not pair up into whole bytes throws
 * std::invalid_argument instead of giving a shortened result.
 */
#pragma once

// Hexadecimal test vectors; whitespace between digits is allowed for readability.

#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/support/Bytes.h"
#include "core/support/HexDigit.h"

namespace ravu::testing {

inline Bytes fromHex(std::string_view text) {
    Bytes out;
    // -1 means no digit is waiting for its partner: "4 f" keeps 4 across the space, then stores 4
    // * 16 + 15 = 79.
    int high = -1;
    for (const char c : text) {
        // The cast matters because std::isspace is undefined for negative char values.
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        const int digit = hexDigitValue(c);
        if (digit < 0) throw std::invalid_argument("not hexadecimal");
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument("odd number of digits");
    return out;
}

inline std::string toHex(ByteView bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const auto byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
    }
    return out;
}

}  // namespace ravu::testing
