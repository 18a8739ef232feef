/*
 * Seals and opens data under the pairing secret and adds the length header to control frames. An
 * outgoing message goes from JSON text to sealFrame, which checks the bound, allocates, writes the
 * header and seals, in that order. On the way in, readFrameLength gives the body length before
 * decodePayload can open the body. Failures while opening are folded into one result, so a caller
 * cannot tell a short box from a wrong tag.
 */
#include "core/protocol/RavuSecurity.h"

#include <exception>

#include "core/protocol/RavuControlMessage.h"
#include "core/protocol/RavuProtocolError.h"
#include "core/support/ChaChaPoly.h"
#include "core/support/SystemRandom.h"

namespace ravu {

namespace {

// sealFrame sizes its buffer from kSealOverhead while sealInto insists on the exact box size, so
// the two constants must agree.
static_assert(RavuCipher::kSealOverhead == chacha_poly::kOverhead);

[[noreturn]] void fail(RavuProtocolError::Code code) { throw RavuProtocolError(code); }

SymmetricKey keyFromSecret(ByteView secretData) {
    if (secretData.size() != RavuCipher::kSecretLength) fail(RavuProtocolError::Code::authenticationFailed);
    return SymmetricKey::fromBytes(secretData);
}

}  // namespace

RavuCipher::RavuCipher(ByteView secretData) : m_key(keyFromSecret(secretData)) {}

Bytes RavuCipher::generateSecret() {
    Bytes secret(kSecretLength);
    fillSystemRandom(secret);
    return secret;
}

Bytes RavuCipher::seal(ByteView plaintext) const { return chacha_poly::seal(m_key, plaintext); }

Bytes RavuCipher::open(ByteView box) const {
    try {
        return chacha_poly::open(m_key, box);
    } catch (const std::exception&) {  // whatever went wrong, the box did not open
        fail(RavuProtocolError::Code::authenticationFailed);
    }
}

std::optional<Bytes> RavuCipher::openIfAuthentic(ByteView box) const {
    try {
        return chacha_poly::openIfAuthentic(m_key, box);
    } catch (const std::exception&) {  // a failure of the library itself: the box did not open either
        return std::nullopt;
    }
}

Bytes RavuFrameCodec::sealFrame(ByteView plaintext, const RavuCipher& cipher) {
    // The box is always the plaintext plus 28 bytes, so the bound is checked before sealing.
    const std::size_t boxLength = plaintext.size() + RavuCipher::kSealOverhead;
    if (boxLength > static_cast<std::size_t>(RavuConstants::maxFrameBytes)) {
        fail(RavuProtocolError::Code::invalidFrameLength);
    }
    // An empty plaintext gives a box of 28 bytes and a frame of 32, with the header 00 00 00 1C.
    Bytes frame(kHeaderLength + boxLength);
    for (std::size_t i = 0; i < kHeaderLength; ++i) {
        frame[i] = static_cast<std::uint8_t>(boxLength >> (8 * (kHeaderLength - 1 - i)));
    }
    chacha_poly::sealInto(cipher.m_key, plaintext, std::span(frame).subspan(kHeaderLength));
    return frame;
}

Bytes RavuFrameCodec::encode(const RavuControlMessage& message, const RavuCipher& cipher) {
    return sealFrame(asBytes(encodeControlMessage(message)), cipher);
}

RavuControlMessage RavuFrameCodec::decodePayload(ByteView body, const RavuCipher& cipher) {
    return decodeControlMessage(asText(cipher.open(body)));
}

std::int64_t RavuFrameCodec::readFrameLength(ByteView header) {
    if (header.size() != kHeaderLength) fail(RavuProtocolError::Code::invalidFrameLength);
    std::uint32_t length = 0;
    // The bytes 00 00 01 00 give 256. In the check below 4194304 passes as 4194303, 4194305 is
    // refused, and 0 becomes 4294967295 and is refused.
    for (const auto byte : header) length = (length << 8) | byte;
    // L - 1 wraps for L = 0, so one comparison refuses both ends.
    if (length - 1 >= static_cast<std::uint32_t>(RavuConstants::maxFrameBytes)) {
        fail(RavuProtocolError::Code::invalidFrameLength);
    }
    return length;
}

}  // namespace ravu
