#pragma once

#include <array>
#include <cstdint>

#include "core/support/Bytes.h"

namespace ravu {

// X25519 key agreement (RFC 7748) keys, held as their 32 raw bytes.

class Curve25519PublicKey {
public:
    static constexpr std::size_t kSize = 32;
    using Storage = std::array<std::uint8_t, kSize>;

    // Throws CryptoError incorrectKeySize unless `raw` holds exactly 32 bytes.
    static Curve25519PublicKey fromRaw(ByteView raw);

    const Storage& raw() const { return m_raw; }

    friend bool operator==(const Curve25519PublicKey&, const Curve25519PublicKey&) = default;

private:
    explicit Curve25519PublicKey(const Storage& raw) : m_raw(raw) {}
    Storage m_raw;
};

// A private key; its bytes are wiped when the value goes away.
class Curve25519PrivateKey {
public:
    static constexpr std::size_t kSize = 32;
    using Storage = std::array<std::uint8_t, kSize>;

    static Curve25519PrivateKey generate();
    // Throws CryptoError incorrectKeySize unless `raw` holds exactly 32 bytes.
    static Curve25519PrivateKey fromRaw(ByteView raw);

    Curve25519PrivateKey(const Curve25519PrivateKey&) = default;
    Curve25519PrivateKey& operator=(const Curve25519PrivateKey&) = default;
    ~Curve25519PrivateKey();

    const Storage& raw() const { return m_raw; }
    Curve25519PublicKey publicKey() const;

    // The 32-byte X25519 shared secret. Throws CryptoError underlyingFailure when the library
    // refuses, as it does for a peer key of small order (an all-zero result).
    Bytes sharedSecret(const Curve25519PublicKey& peer) const;

private:
    explicit Curve25519PrivateKey(const Storage& raw) : m_raw(raw) {}
    Storage m_raw;
};

}  // namespace ravu
