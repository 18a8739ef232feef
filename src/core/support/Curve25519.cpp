/*
 * Makes, imports and uses X25519 keys through OpenSSL. The key objects hold only raw bytes, so the
 * operations that need the library build a temporary handle from them. Temporary arrays that held
 * a private key are wiped once the key object has its own copy.
 */
#include "core/support/Curve25519.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "core/support/CryptoError.h"
#include "core/support/OpenSslHandles.h"

namespace ravu {

namespace {

// The size is checked before copying, since std::copy would otherwise run past the end of the
// fixed array.
template <class Storage>
Storage copyExact(ByteView raw) {
    if (raw.size() != Storage{}.size()) throw CryptoError(CryptoError::Kind::incorrectKeySize);
    Storage storage;
    std::copy(raw.begin(), raw.end(), storage.begin());
    return storage;
}

openssl::KeyPtr privateKeyHandle(const Curve25519PrivateKey::Storage& raw) {
    openssl::KeyPtr key{EVP_PKEY_new_raw_private_key_ex(nullptr, "X25519", nullptr, raw.data(), raw.size())};
    if (!key) openssl::fail();
    return key;
}

}  // namespace

Curve25519PublicKey Curve25519PublicKey::fromRaw(ByteView raw) { return Curve25519PublicKey(copyExact<Storage>(raw)); }

Curve25519PrivateKey Curve25519PrivateKey::generate() {
    const openssl::KeyPtr key{EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519")};
    if (!key) openssl::fail();
    Storage raw;
    std::size_t length = raw.size();
    // length goes in as the buffer size and comes back as the bytes written, so both the result
    // and the length are checked.
    if (EVP_PKEY_get_raw_private_key(key.get(), raw.data(), &length) != 1 || length != raw.size()) openssl::fail();
    Curve25519PrivateKey generated(raw);
    // A plain array is not wiped by any destructor. OPENSSL_cleanse is used because the compiler
    // may drop a memset on memory that is not read again.
    OPENSSL_cleanse(raw.data(), raw.size());
    return generated;
}

Curve25519PrivateKey Curve25519PrivateKey::fromRaw(ByteView raw) {
    Storage storage = copyExact<Storage>(raw);
    Curve25519PrivateKey key(storage);
    OPENSSL_cleanse(storage.data(), storage.size());
    return key;
}

// Copies are independent, and each wipes its own bytes here.
Curve25519PrivateKey::~Curve25519PrivateKey() { OPENSSL_cleanse(m_raw.data(), m_raw.size()); }

// Derived from the private bytes on every call; nothing is cached.
Curve25519PublicKey Curve25519PrivateKey::publicKey() const {
    const openssl::KeyPtr key = privateKeyHandle(m_raw);
    Curve25519PublicKey::Storage raw;
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &length) != 1 || length != raw.size()) openssl::fail();
    return Curve25519PublicKey::fromRaw(raw);
}

Bytes Curve25519PrivateKey::sharedSecret(const Curve25519PublicKey& peer) const {
    const openssl::KeyPtr own = privateKeyHandle(m_raw);
    const openssl::KeyPtr other{
        EVP_PKEY_new_raw_public_key_ex(nullptr, "X25519", nullptr, peer.raw().data(), peer.raw().size())};
    if (!other) openssl::fail();
    const openssl::KeyContextPtr context{EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr)};
    // The order matters: the context must be initialised for derivation before it accepts a peer,
    // and needs the peer before it can derive.
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 ||
        EVP_PKEY_derive_set_peer(context.get(), other.get()) != 1) {
        openssl::fail();
    }
    Bytes secret(32);
    std::size_t length = secret.size();
    if (EVP_PKEY_derive(context.get(), secret.data(), &length) != 1 || length != secret.size()) {
        // Partial output is wiped before the failure is reported, as nothing after fail() would do
        // it.
        OPENSSL_cleanse(secret.data(), secret.size());
        openssl::fail();
    }
    return secret;
}

}  // namespace ravu
