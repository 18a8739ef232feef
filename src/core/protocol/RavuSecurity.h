#pragma once

// Protection and framing of everything a paired client and the host exchange after pairing, and
// the protocol's fixed numbers. One key (the pairing secret) seals control frames and input
// datagrams in both directions; each sealed box stands alone, with no counter, session or
// associated data, so it opens on any connection or flow for as long as the secret is in use.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/support/Bytes.h"
#include "core/support/SymmetricKey.h"

namespace ravu {

struct RavuControlMessage;

struct RavuConstants {
    RavuConstants() = delete;

    // Stated by clients in their greeting; the host never compares it.
    static constexpr std::int64_t protocolVersion = 1;
    static constexpr std::string_view bonjourServiceType = "_ravu._tcp";
    static constexpr std::uint16_t defaultTCPPort = 47820;
    static constexpr std::uint16_t defaultUDPPort = 47821;
    // The port on the device to which the host opens USB tunnels.
    static constexpr std::uint16_t usbListenPort = 47822;
    // The largest sealed box of a control frame (4 MiB).
    static constexpr std::int64_t maxFrameBytes = 4'194'304;
};

// The pairing secret as a ChaCha20-Poly1305 key. A sealed box is the 12-byte random nonce, the
// ciphertext (as long as the plaintext) and the 16-byte tag. Immutable; usable from any thread.
class RavuCipher {
public:
    static constexpr std::size_t kSecretLength = 32;
    static constexpr std::size_t kSealOverhead = 28;

    // Throws RavuProtocolError authenticationFailed unless the secret is exactly 32 bytes.
    explicit RavuCipher(ByteView secretData);

    // 32 bytes from the system's cryptographic random source.
    static Bytes generateSecret();

    // Fresh random nonce on every call.
    Bytes seal(ByteView plaintext) const;
    // Every failure (too short, wrong key, any altered byte) throws authenticationFailed.
    Bytes open(ByteView box) const;
    // Nothing for a box that does not open, without throwing: for a receiver that drops such
    // boxes by the thousand.
    std::optional<Bytes> openIfAuthentic(ByteView box) const;

private:
    friend struct RavuFrameCodec;  // seals straight into the frame buffer
    SymmetricKey m_key;
};

// A control frame: L as 4 bytes big-endian, then a sealed box of L bytes whose plaintext is the
// JSON text of one control message. Frames follow each other with nothing between them.
struct RavuFrameCodec {
    RavuFrameCodec() = delete;

    static constexpr std::size_t kHeaderLength = 4;

    // The frame of one message: its JSON text, sealed. A message without a JSON form (a double
    // that is not finite) throws the encoder's EncodingError and nothing is sealed; one whose
    // box would exceed maxFrameBytes throws invalidFrameLength.
    static Bytes encode(const RavuControlMessage& message, const RavuCipher& cipher);

    // Opens the L bytes that followed a header and decodes the message. A body that does not open
    // throws authenticationFailed; a plaintext that is not a control message throws the
    // decoder's DecodingError unchanged.
    static RavuControlMessage decodePayload(ByteView body, const RavuCipher& cipher);

    // The complete frame (header and box) of a sealed plaintext, built in one buffer. Throws
    // invalidFrameLength when the box would exceed maxFrameBytes; nothing is sealed then.
    static Bytes sealFrame(ByteView plaintext, const RavuCipher& cipher);

    // L of a 4-byte header. Throws invalidFrameLength for any other input length and for L
    // outside 1 to maxFrameBytes, so a peer can make a reader hold at most 4 MiB for one body.
    static std::int64_t readFrameLength(ByteView header);
};

}  // namespace ravu
