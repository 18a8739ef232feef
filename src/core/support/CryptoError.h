#pragma once

#include <stdexcept>

namespace ravu {

// A failure of a cryptographic primitive (key construction, key agreement, sealing, opening).
// The description is a fixed text per kind: keys, nonces and plaintext never appear in it.
class CryptoError : public std::runtime_error {
public:
    enum class Kind {
        incorrectKeySize,        // key bytes of the wrong length
        incorrectParameterSize,  // a sealed box too short to hold nonce and tag
        authenticationFailure,   // the tag does not match: wrong key or altered bytes
        underlyingFailure,       // the library refused (e.g. a key agreement giving all zeros)
    };

    explicit CryptoError(Kind kind);

    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

}  // namespace ravu
