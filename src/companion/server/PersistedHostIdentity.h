#pragma once

#include <string>

#include "core/support/JsonCoding.h"
#include "core/support/Uuid.h"

namespace ravu {

// The host's identity: the ID clients know it by and the pairing secret, the content of
// "identity.json".
struct PersistedHostIdentity {
    Uuid hostID;
    std::string secretBase64;  // 32 bytes in standard base64

    // A fresh random ID and secret.
    static PersistedHostIdentity makeFresh();
    // The secret's 32 bytes, absent when it is not strict base64 of exactly 32 bytes.
    std::optional<Bytes> secretData() const;

    friend bool operator==(const PersistedHostIdentity&, const PersistedHostIdentity&) = default;
};

template <>
struct JsonCoder<PersistedHostIdentity> {
    static JsonValue encode(const PersistedHostIdentity& identity);
    static PersistedHostIdentity decode(const JsonValue& value, const CodingPath& path);
};

}  // namespace ravu
