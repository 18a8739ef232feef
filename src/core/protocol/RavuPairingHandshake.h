#pragma once

// What travels on a plain connection while a client asks to pair: the pairing messages, the
// unsealed pairing frame ("RAVU", a 4-byte big-endian length, the JSON text), the four-digit
// verification code, and the sealing of the pairing payload under a key that only the
// requesting client can derive (X25519, then HKDF-SHA256 bound to the request ID). Stateless.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/protocol/ControlEnums.h"
#include "core/protocol/RavuPairing.h"
#include "core/support/Bytes.h"
#include "core/support/Curve25519.h"
#include "core/support/JsonCoding.h"
#include "core/support/Uuid.h"

namespace ravu {

// The client's request.
struct PairRequest {
    Uuid requestID;  // echoed by the approval and bound into its key
    std::string deviceName;
    ClientPlatform platform = ClientPlatform::iPhone;
    std::string clientPublicKeyBase64;  // the client's X25519 public key, 32 raw bytes

    static PairRequest make(Uuid requestID, std::string deviceName, ClientPlatform platform, ByteView clientPublicKey);

    friend bool operator==(const PairRequest&, const PairRequest&) = default;
};

// The host's answer to an approved request.
struct PairApproved {
    Uuid requestID;
    std::string hostPublicKeyBase64;     // the host's one-time X25519 public key for this approval
    std::string encryptedPayloadBase64;  // nonce, ciphertext of the payload's JSON, tag

    static PairApproved make(Uuid requestID, ByteView hostPublicKey, ByteView encryptedPayload);

    friend bool operator==(const PairApproved&, const PairApproved&) = default;
};

namespace pairing {

struct Request {
    static constexpr std::string_view kName = "request";
    PairRequest payload;
    friend bool operator==(const Request&, const Request&) = default;
};
struct Approved {
    static constexpr std::string_view kName = "approved";
    PairApproved payload;
    friend bool operator==(const Approved&, const Approved&) = default;
};
// A short reason for a refusal.
struct Rejected {
    static constexpr std::string_view kName = "rejected";
    std::string payload;
    friend bool operator==(const Rejected&, const Rejected&) = default;
};
// The whole payload, unsealed, sent to a device as soon as its USB tunnel opens.
struct UsbAutoPair {
    static constexpr std::string_view kName = "usbAutoPair";
    RavuPairingPayload payload;
    friend bool operator==(const UsbAutoPair&, const UsbAutoPair&) = default;
};

}  // namespace pairing

using RavuPairingMessageVariant =
    std::variant<pairing::Request, pairing::Approved, pairing::Rejected, pairing::UsbAutoPair>;

// Coded like a control message: {"<case>": {"_0": payload}}. Equal when the same case with
// equal payloads.
struct RavuPairingMessage : RavuPairingMessageVariant {
    using RavuPairingMessageVariant::RavuPairingMessageVariant;
    using RavuPairingMessageVariant::operator=;

    const RavuPairingMessageVariant& asVariant() const { return *this; }

    friend bool operator==(const RavuPairingMessage& lhs, const RavuPairingMessage& rhs) {
        return lhs.asVariant() == rhs.asVariant();
    }
};

struct RavuPairingHandshake {
    RavuPairingHandshake() = delete;

    // Opens every pairing frame; a stream reader compares a frame's first 4 bytes with it.
    static constexpr std::array<std::uint8_t, 4> magicHeader = {'R', 'A', 'V', 'U'};
    static constexpr std::size_t kHeaderLength = 8;
    // The writer's limit; readers apply their own.
    static constexpr std::size_t kMaxJsonBytes = 65'536;
    // HKDF salt of the approval key; clients must use the same 12 bytes.
    static constexpr std::string_view kKeyDerivationLabel = "ravu-pair-v1";

    // SHA-256 over the client key's bytes as received and the host ID's 16 bytes; the first two
    // digest bytes big-endian, modulo 10000, as four digits with leading zeros.
    static std::string verificationCode(ByteView clientPublicKey, const Uuid& hostID);

    // Seals the payload's JSON for the requesting client under a fresh one-time key pair.
    // Throws authenticationFailed only when the client key is not base64; a key the library
    // refuses throws its CryptoError, a payload without JSON form its EncodingError.
    static PairApproved sealApproval(const PairRequest& request, const RavuPairingPayload& payload);

    // The client's half. Throws authenticationFailed only for a field that is not base64; key,
    // box and authentication failures throw CryptoError unchanged, JSON failures DecodingError.
    // The payload's secret length is not checked.
    static RavuPairingPayload openApproval(const PairApproved& approval, const Curve25519PrivateKey& clientPrivateKey);

    // Magic, L as 4 bytes big-endian, then the JSON. Throws invalidFrameLength for JSON over
    // 65,536 bytes.
    static Bytes encodeFrame(const RavuPairingMessage& message);

    // Decodes the JSON body of a pairing frame (the bytes after the 8-byte header).
    static RavuPairingMessage decodePayload(ByteView body);
};

template <>
struct JsonCoder<PairRequest> {
    static JsonValue encode(const PairRequest& request);
    static PairRequest decode(const JsonValue& value, const CodingPath& path);
};

template <>
struct JsonCoder<PairApproved> {
    static JsonValue encode(const PairApproved& approval);
    static PairApproved decode(const JsonValue& value, const CodingPath& path);
};

template <>
struct JsonCoder<RavuPairingMessage> {
    static JsonValue encode(const RavuPairingMessage& message);
    static RavuPairingMessage decode(const JsonValue& value, const CodingPath& path);
};

}  // namespace ravu
