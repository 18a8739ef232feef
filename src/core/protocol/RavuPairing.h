#pragma once

// Everything a client needs to reach this host and talk to it, and its pairing URI
// "ravu://pair?d=" + the payload's JSON in base64url without padding (shown as a QR code).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/Bytes.h"
#include "core/support/JsonCoding.h"
#include "core/support/Uuid.h"

namespace ravu {

struct RavuPairingPayload {
    Uuid hostID;
    std::string hostName;
    std::string secretBase64;  // standard base64 (a 32-byte secret gives 44 characters)
    std::uint16_t tcpPort = 0;
    std::uint16_t udpPort = 0;
    std::vector<std::string> endpoints;  // host names and IPv4 addresses, in discovery order

    // Stores the secret's standard base64 form; checks nothing (any secret length is accepted).
    static RavuPairingPayload make(Uuid hostID, std::string hostName, ByteView secretData, std::uint16_t tcpPort,
                                   std::uint16_t udpPort, std::vector<std::string> endpoints);

    // The secret's bytes, absent when `secretBase64` is not strict standard base64.
    std::optional<Bytes> secretData() const;

    // Fails only when the payload has no JSON form (text that is not UTF-8): EncodingError.
    std::string toURIString() const;

    // Throws RavuProtocolError invalidPairingURI for every structural fault (not a URI, scheme
    // not exactly "ravu", host not exactly "pair", no "d" query item or one without "=", a value
    // that is not base64url, a secret that is not 32 bytes of base64); JSON errors pass through.
    static RavuPairingPayload fromURIString(std::string_view text);

    friend bool operator==(const RavuPairingPayload&, const RavuPairingPayload&) = default;
};

template <>
struct JsonCoder<RavuPairingPayload> {
    static JsonValue encode(const RavuPairingPayload& payload);
    static RavuPairingPayload decode(const JsonValue& value, const CodingPath& path);
};

}  // namespace ravu
