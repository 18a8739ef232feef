/*
 * Creates the host identity, checks its secret and maps it to and from JSON.
 */
#include "companion/server/PersistedHostIdentity.h"

#include "core/protocol/RavuSecurity.h"

namespace ravu {

PersistedHostIdentity PersistedHostIdentity::makeFresh() {
    return {Uuid::random(), base64Encode(RavuCipher::generateSecret())};
}

std::optional<Bytes> PersistedHostIdentity::secretData() const {
    auto secret = base64Decode(secretBase64);
    if (!secret || secret->size() != RavuCipher::kSecretLength) return std::nullopt;
    return secret;
}

JsonValue JsonCoder<PersistedHostIdentity>::encode(const PersistedHostIdentity& identity) {
    return JsonObjectWriter().field("hostID", identity.hostID).field("secretBase64", identity.secretBase64).take();
}

// Checks the JSON fields but not the secret itself: one of the wrong length still loads, and shows
// up as an absent value from secretData().
PersistedHostIdentity JsonCoder<PersistedHostIdentity>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {reader.required<Uuid>("hostID"), reader.required<std::string>("secretBase64")};
}

}  // namespace ravu
