/*
 * Builds the pairing payload and carries it through its URI. Going out, the payload becomes JSON,
 * then base64url text behind a fixed prefix. Coming in, the steps run in reverse, and the secret's
 * length is checked last, once the JSON has yielded it.
 */
#include "core/protocol/RavuPairing.h"

#include <algorithm>

#include "core/protocol/RavuProtocolError.h"
#include "core/protocol/RavuSecurity.h"
#include "core/support/Base64.h"
#include "core/support/UriComponents.h"

namespace ravu {

namespace {

// Scheme, host and item name must stay in step with the literals compared in pairingValue, or
// links made here stop parsing.
constexpr std::string_view kUriPrefix = "ravu://pair?d=";

[[noreturn]] void invalidUri() { throw RavuProtocolError(RavuProtocolError::Code::invalidPairingURI); }

// The value of the first query item named exactly "d"; an empty value is a value.
std::string pairingValue(std::string_view text) {
    const auto components = UriComponents::parse(text);
    // The test for a failed parse must come first, since the operands after it dereference the
    // result.
    if (!components || components->scheme != "ravu" || components->host != "pair" || !components->queryItems) {
        invalidUri();
    }
    const auto& items = *components->queryItems;
    const auto item = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.name == "d"; });
    // The first "d" decides: if it has no value the link is refused, even when a later "d" has
    // one.
    if (item == items.end() || !item->value) invalidUri();
    return *item->value;
}

// base64url, with or without padding, back to standard base64 and decoded strictly.
Bytes decodeUrlBase64(std::string value) {
    std::replace(value.begin(), value.end(), '-', '+');
    std::replace(value.begin(), value.end(), '_', '/');
    // Restores the padding that was left off: 43 characters leave a remainder of 3 and get one
    // "=", 42 leave 2 and get two. Text that is already padded has remainder 0 and stays as it is.
    if (const std::size_t rest = value.size() % 4; rest != 0) value.append(4 - rest, '=');
    auto bytes = base64Decode(value);
    if (!bytes) invalidUri();
    return std::move(*bytes);
}

}  // namespace

RavuPairingPayload RavuPairingPayload::make(Uuid hostID, std::string hostName, ByteView secretData,
                                            std::uint16_t tcpPort, std::uint16_t udpPort,
                                            std::vector<std::string> endpoints) {
    // Positional, in the struct's declaration order. Both ports have the same type, so swapping
    // them would still compile.
    return {hostID, std::move(hostName), base64Encode(secretData), tcpPort, udpPort, std::move(endpoints)};
}

std::optional<Bytes> RavuPairingPayload::secretData() const { return base64Decode(secretBase64); }

std::string RavuPairingPayload::toURIString() const {
    return std::string(kUriPrefix) + base64UrlEncodeUnpadded(asBytes(encodeJsonText(*this)));
}

RavuPairingPayload RavuPairingPayload::fromURIString(std::string_view text) {
    const Bytes json = decodeUrlBase64(pairingValue(text));
    auto payload = decodeJsonText<RavuPairingPayload>(asText(json));
    const auto secret = payload.secretData();
    // The JSON decoder takes any string as the secret, so its base64 form and length are both
    // checked here. A payload that make built with a shorter secret still yields a URI, but this
    // line refuses it.
    if (!secret || secret->size() != RavuCipher::kSecretLength) invalidUri();
    return payload;
}

JsonValue JsonCoder<RavuPairingPayload>::encode(const RavuPairingPayload& payload) {
    // These keys are the wire format and must match the ones decode reads.
    return JsonObjectWriter()
        .field("hostID", payload.hostID)
        .field("hostName", payload.hostName)
        .field("secretBase64", payload.secretBase64)
        .field("tcpPort", payload.tcpPort)
        .field("udpPort", payload.udpPort)
        .field("endpoints", payload.endpoints)
        .take();
}

RavuPairingPayload JsonCoder<RavuPairingPayload>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    // Each field is required, so the struct's default port of 0 never stands in for a missing key.
    return {.hostID = reader.required<Uuid>("hostID"),
            .hostName = reader.required<std::string>("hostName"),
            .secretBase64 = reader.required<std::string>("secretBase64"),
            .tcpPort = reader.required<std::uint16_t>("tcpPort"),
            .udpPort = reader.required<std::uint16_t>("udpPort"),
            .endpoints = reader.required<std::vector<std::string>>("endpoints")};
}

}  // namespace ravu
