#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "core/support/Bytes.h"

namespace ravu {

// Appends `value` as sizeof(T) bytes, the least significant first.
template <std::unsigned_integral T>
void appendLittleEndian(Bytes& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The sizeof(T) bytes at `offset`, the least significant first; the caller checks the length.
template <std::unsigned_integral T>
T readLittleEndian(ByteView bytes, std::size_t offset) {
    T value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | bytes[offset + i]);
    return value;
}

}  // namespace ravu
