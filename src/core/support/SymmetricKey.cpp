/*
 * Copies key bytes in after a size check and wipes them on destruction.
 */
#include "core/support/SymmetricKey.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "core/support/CryptoError.h"

namespace ravu {

SymmetricKey SymmetricKey::fromBytes(ByteView bytes) {
    if (bytes.size() != kSize) throw CryptoError(CryptoError::Kind::incorrectKeySize);
    Storage storage;
    std::copy(bytes.begin(), bytes.end(), storage.begin());
    SymmetricKey key(storage);
    // `key` holds its own copy; a plain memset of this dying local could be optimised away.
    OPENSSL_cleanse(storage.data(), storage.size());
    return key;
}

SymmetricKey::~SymmetricKey() { OPENSSL_cleanse(m_bytes.data(), m_bytes.size()); }

}  // namespace ravu
