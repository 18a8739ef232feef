/*
 * Derives key material with OpenSSL's HKDF. The algorithm object is fetched once and shared, while
 * each call has its own context and parameters; hkdfSha256Key wraps the result as a key.
 */
#include "core/support/Hkdf.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/params.h>

#include "core/support/CryptoError.h"
#include "core/support/OpenSslHandles.h"

namespace ravu {

namespace {

// OSSL_PARAM wants non-const pointers even for inputs it only reads.
void* readOnly(ByteView bytes) { return const_cast<std::uint8_t*>(bytes.data()); }

}  // namespace

Bytes hkdfSha256(ByteView inputKey, ByteView salt, ByteView info, std::size_t length) {
    // Initialising a local static is thread-safe. If the fetch fails the null pointer stays, so
    // later calls fail as well.
    static const openssl::KdfPtr kdf{EVP_KDF_fetch(nullptr, "HKDF", nullptr)};
    if (!kdf) openssl::fail();
    const openssl::KdfContextPtr context{EVP_KDF_CTX_new(kdf.get())};
    if (!context) openssl::fail();

    // The parameter list stores pointers, not copies, so this array and the inputs must outlive
    // the derive call. A length of 0 below makes OpenSSL measure the string itself.
    char digestName[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, readOnly(inputKey), inputKey.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, readOnly(salt), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, readOnly(info), info.size()),
        OSSL_PARAM_construct_end(),
    };
    Bytes out(length);
    // HKDF with SHA-256 yields at most 255 * 32 = 8160 bytes; a longer request fails here.
    if (EVP_KDF_derive(context.get(), out.data(), out.size(), params) != 1) {
        openssl::fail();
    }
    return out;
}

SymmetricKey hkdfSha256Key(ByteView inputKey, ByteView salt, ByteView info) {
    Bytes derived = hkdfSha256(inputKey, salt, info, SymmetricKey::kSize);
    SymmetricKey key = SymmetricKey::fromBytes(derived);
    // The intermediate bytes are the key itself, so they are wiped, but only after the key has
    // been built from them.
    OPENSSL_cleanse(derived.data(), derived.size());
    return key;
}

}  // namespace ravu
