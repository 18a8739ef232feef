/*
 * Carries out both halves of a pairing approval and frames the pairing messages. The host seals
 * the payload with a one-time private key and the client's public key; the client opens it with
 * its own private key and the host's public key from the approval. Both halves meet in
 * approvalKey, so a change to the derivation there affects host and client alike.
 */
#include "core/protocol/RavuPairingHandshake.h"

#include <openssl/crypto.h>

#include <cstdio>

#include "core/protocol/RavuProtocolError.h"
#include "core/support/Base64.h"
#include "core/support/ChaChaPoly.h"
#include "core/support/Hkdf.h"
#include "core/support/Sha256.h"

namespace ravu {

namespace {

// Guards the length only: a changed character would still compile, yet give a different key from a
// peer using the old label.
static_assert(RavuPairingHandshake::kKeyDerivationLabel.size() == 12);

Bytes decodedOrAuthenticationFailed(std::string_view base64) {
    auto bytes = base64Decode(base64);
    if (!bytes) throw RavuProtocolError(RavuProtocolError::Code::authenticationFailed);
    return std::move(*bytes);
}

// Both ends derive the same key: HKDF-SHA256 over the X25519 secret, salted with the label and
// bound to the request ID's canonical (upper-case) text, so a changed request ID cannot open.
SymmetricKey approvalKey(const Curve25519PrivateKey& own, const Curve25519PublicKey& peer, const Uuid& requestID) {
    // X25519 gives the same secret from either private key with the other side's public key, so
    // each end passes its own key first.
    Bytes shared = own.sharedSecret(peer);
    const std::string info = requestID.toString();
    SymmetricKey key = hkdfSha256Key(shared, asBytes(RavuPairingHandshake::kKeyDerivationLabel), asBytes(info));
    // OPENSSL_cleanse is not optimized away, as a memset on a buffer about to be freed may be.
    OPENSSL_cleanse(shared.data(), shared.size());
    return key;
}

// Wipes a buffer that holds the pairing secret however its scope is left.
template <class Buffer>
class WipedOnExit {
public:
    // Keeps a reference, so the buffer must be declared before the guard. Address and size are
    // read at exit, so the buffer must not be reallocated or shrunk meanwhile.
    explicit WipedOnExit(Buffer& buffer) : m_buffer(buffer) {}
    ~WipedOnExit() { OPENSSL_cleanse(m_buffer.data(), m_buffer.size()); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    Buffer& m_buffer;
};

}  // namespace

std::string RavuPairingHandshake::verificationCode(ByteView clientPublicKey, const Uuid& hostID) {
    Bytes input(clientPublicKey.begin(), clientPublicKey.end());
    // The order is part of the result: key first, then host ID. Both ends must hash them this way
    // to show the same code.
    input.insert(input.end(), hostID.bytes().begin(), hostID.bytes().end());
    const Sha256Digest digest = sha256(input);
    // Digest bytes 0xAB 0xCD make 43981, which gives "3981"; 0x00 0x07 gives "0007".
    const unsigned value = (static_cast<unsigned>(digest[0]) << 8) | digest[1];
    char code[8];
    std::snprintf(code, sizeof code, "%04u", value % 10'000);
    return code;
}

PairApproved RavuPairingHandshake::sealApproval(const PairRequest& request, const RavuPairingPayload& payload) {
    const auto clientKey = Curve25519PublicKey::fromRaw(decodedOrAuthenticationFailed(request.clientPublicKeyBase64));
    const auto oneTimeKey = Curve25519PrivateKey::generate();  // this approval only, never stored
    const SymmetricKey key = approvalKey(oneTimeKey, clientKey, request.requestID);
    std::string json = encodeJsonText(payload);
    const WipedOnExit wipe(json);  // it holds the pairing secret
    const Bytes box = chacha_poly::seal(key, asBytes(json));
    // The request ID goes back unchanged because the client derives its key from the approval's
    // copy.
    return PairApproved::make(request.requestID, oneTimeKey.publicKey().raw(), box);
}

RavuPairingPayload RavuPairingHandshake::openApproval(const PairApproved& approval,
                                                      const Curve25519PrivateKey& clientPrivateKey) {
    const Bytes hostKeyBytes = decodedOrAuthenticationFailed(approval.hostPublicKeyBase64);
    const Bytes box = decodedOrAuthenticationFailed(approval.encryptedPayloadBase64);
    const auto hostKey = Curve25519PublicKey::fromRaw(hostKeyBytes);
    const SymmetricKey key = approvalKey(clientPrivateKey, hostKey, approval.requestID);
    // A wrong private key, a changed request ID or an altered box fails authentication here,
    // before any JSON is parsed.
    Bytes json = chacha_poly::open(key, box);
    const WipedOnExit wipe(json);  // it holds the pairing secret, whether or not it decodes
    // The result is built before the guard's destructor wipes the text it is parsed from.
    return decodeJsonText<RavuPairingPayload>(asText(json));
}

Bytes RavuPairingHandshake::encodeFrame(const RavuPairingMessage& message) {
    const std::string json = encodeJsonText(message);
    if (json.size() > kMaxJsonBytes) throw RavuProtocolError(RavuProtocolError::Code::invalidFrameLength);
    Bytes frame;
    frame.reserve(kHeaderLength + json.size());
    frame.insert(frame.end(), magicHeader.begin(), magicHeader.end());
    // Most significant byte first, each cast keeping the low 8 bits: 300 bytes of JSON give 0, 0,
    // 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>(json.size() >> shift));
    frame.insert(frame.end(), json.begin(), json.end());
    return frame;
}

RavuPairingMessage RavuPairingHandshake::decodePayload(ByteView body) {
    // Expects the header to be already removed; the magic and length are not looked at here.
    return decodeJsonText<RavuPairingMessage>(asText(body));
}

}  // namespace ravu
