#pragma once

// Owners for OpenSSL handles, so every early exit frees what it made, and the failure exit.

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <memory>

#include "core/support/CryptoError.h"

namespace ravu::openssl {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct DigestFree {
    void operator()(EVP_MD* digest) const { EVP_MD_free(digest); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct KeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct KdfFree {
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfContextFree {
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

using CipherContextPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;
using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherFree>;
using DigestPtr = std::unique_ptr<EVP_MD, DigestFree>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using KeyContextPtr = std::unique_ptr<EVP_PKEY_CTX, KeyContextFree>;
using KdfPtr = std::unique_ptr<EVP_KDF, KdfFree>;
using KdfContextPtr = std::unique_ptr<EVP_KDF_CTX, KdfContextFree>;

// Drops what OpenSSL queued about the failure, so it cannot mislead a later caller on this thread.
[[noreturn]] inline void fail(CryptoError::Kind kind = CryptoError::Kind::underlyingFailure) {
    ERR_clear_error();
    throw CryptoError(kind);
}

}  // namespace ravu::openssl
