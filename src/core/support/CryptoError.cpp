/*
 * Gives a CryptoError its message, chosen from the kind alone, so no key or input bytes can reach
 * it.
 */
#include "core/support/CryptoError.h"

namespace ravu {

namespace {

const char* describe(CryptoError::Kind kind) {
    switch (kind) {
        case CryptoError::Kind::incorrectKeySize:
            return "The key has the wrong size.";
        case CryptoError::Kind::incorrectParameterSize:
            return "A parameter has the wrong size.";
        case CryptoError::Kind::authenticationFailure:
            return "The data could not be authenticated.";
        case CryptoError::Kind::underlyingFailure:
            return "The cryptographic library reported a failure.";
    }
    // Reached only by a value outside the enumerators; leaving out a default lets the compiler
    // warn when a new kind has no text.
    return "The cryptographic library reported a failure.";
}

}  // namespace

CryptoError::CryptoError(Kind kind) : std::runtime_error(describe(kind)), m_kind(kind) {}

}  // namespace ravu
