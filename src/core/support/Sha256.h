/*
 * Offers SHA-256 of a byte view as a 32-byte array.
 */
#pragma once

#include <array>
#include <cstdint>

#include "core/support/Bytes.h"

namespace ravu {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(ByteView data);

}  // namespace ravu
