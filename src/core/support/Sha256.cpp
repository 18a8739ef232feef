/*
 * Computes a SHA-256 digest in one call through OpenSSL's EVP interface.
 */
#include "core/support/Sha256.h"

#include "core/support/CryptoError.h"
#include "core/support/OpenSslHandles.h"

namespace ravu {

Sha256Digest sha256(ByteView data) {
    // Fetched once and shared by later calls; a failed fetch stays null and is caught below.
    static const openssl::DigestPtr digest{EVP_MD_fetch(nullptr, "SHA256", nullptr)};
    Sha256Digest out;
    unsigned int length = 0;
    if (!digest || EVP_Digest(data.data(), data.size(), out.data(), &length, digest.get(), nullptr) != 1 ||
        length != out.size()) {
        openssl::fail();
    }
    return out;
}

}  // namespace ravu
