#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/support/Bytes.h"
#include "core/support/SymmetricKey.h"

namespace ravu::chacha_poly {

// ChaCha20-Poly1305 (RFC 8439) in the combined form: 12-byte nonce, ciphertext as long as the
// plaintext, 16-byte tag. The protocol seals with empty associated data. Callable from any thread.

inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kOverhead = kNonceSize + kTagSize;

using Nonce = std::array<std::uint8_t, kNonceSize>;

// Seals under the given nonce; a nonce must never be used twice with one key.
Bytes seal(const SymmetricKey& key, const Nonce& nonce, ByteView plaintext, ByteView associatedData = {});
// Seals under a fresh random nonce.
Bytes seal(const SymmetricKey& key, ByteView plaintext);
// Seals under a fresh random nonce into `box`, which must be exactly plaintext + 28 bytes long
// (lets a caller build a frame in one buffer).
void sealInto(const SymmetricKey& key, ByteView plaintext, std::span<std::uint8_t> box);

// Throws CryptoError: incorrectParameterSize for fewer than 28 bytes, authenticationFailure when
// the tag does not match. No unauthenticated plaintext is ever returned.
Bytes open(const SymmetricKey& key, ByteView combined, ByteView associatedData = {});
// The same without an exception for a box that does not open (too short, or the tag does not
// match), for receivers that drop such boxes by the thousand. Other failures still throw.
std::optional<Bytes> openIfAuthentic(const SymmetricKey& key, ByteView combined, ByteView associatedData = {});

}  // namespace ravu::chacha_poly
