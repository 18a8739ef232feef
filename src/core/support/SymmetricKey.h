#pragma once

#include <array>
#include <cstdint>

#include "core/support/Bytes.h"

namespace ravu {

// A 256-bit symmetric key. Its bytes are wiped when the value goes away.
class SymmetricKey {
public:
    static constexpr std::size_t kSize = 32;
    using Storage = std::array<std::uint8_t, kSize>;

    explicit SymmetricKey(const Storage& bytes) : m_bytes(bytes) {}
    // Throws CryptoError incorrectKeySize unless `bytes` holds exactly 32 bytes.
    static SymmetricKey fromBytes(ByteView bytes);

    SymmetricKey(const SymmetricKey&) = default;
    SymmetricKey& operator=(const SymmetricKey&) = default;
    ~SymmetricKey();

    const Storage& bytes() const { return m_bytes; }

private:
    Storage m_bytes;
};

}  // namespace ravu
