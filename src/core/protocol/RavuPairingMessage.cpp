/*
 * Turns pairing messages into JSON and back. Raw key and payload bytes enter through the two make
 * functions, which store them as base64 text, and the coders then move that text unchanged. The
 * coder for RavuPairingMessage goes through case_union, working on the variant form of the
 * message. Each encode and decode pair shares its member names by string only, so a renamed member
 * must change on both sides.
 */
#include "core/protocol/CaseUnionCoding.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "core/support/Base64.h"

namespace ravu {

// JSON has no byte type, so the key is held as padded base64: a 32-byte key becomes 44 characters.
PairRequest PairRequest::make(Uuid requestID, std::string deviceName, ClientPlatform platform,
                              ByteView clientPublicKey) {
    return {requestID, std::move(deviceName), platform, base64Encode(clientPublicKey)};
}

// Both views are just encoded here, so the payload must already be encrypted when it is passed in.
PairApproved PairApproved::make(Uuid requestID, ByteView hostPublicKey, ByteView encryptedPayload) {
    return {requestID, base64Encode(hostPublicKey), base64Encode(encryptedPayload)};
}

JsonValue JsonCoder<PairRequest>::encode(const PairRequest& request) {
    return JsonObjectWriter()
        .field("requestID", request.requestID)
        .field("deviceName", request.deviceName)
        .field("platform", request.platform)
        .field("clientPublicKeyBase64", request.clientPublicKeyBase64)
        .take();
}

PairRequest JsonCoder<PairRequest>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    // Braced initializers run left to right, so with several bad members the first one listed is
    // the one reported.
    return {.requestID = reader.required<Uuid>("requestID"),
            .deviceName = reader.required<std::string>("deviceName"),
            .platform = reader.required<ClientPlatform>("platform"),
            .clientPublicKeyBase64 = reader.required<std::string>("clientPublicKeyBase64")};
}

JsonValue JsonCoder<PairApproved>::encode(const PairApproved& approval) {
    return JsonObjectWriter()
        .field("requestID", approval.requestID)
        .field("hostPublicKeyBase64", approval.hostPublicKeyBase64)
        .field("encryptedPayloadBase64", approval.encryptedPayloadBase64)
        .take();
}

PairApproved JsonCoder<PairApproved>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.requestID = reader.required<Uuid>("requestID"),
            .hostPublicKeyBase64 = reader.required<std::string>("hostPublicKeyBase64"),
            .encryptedPayloadBase64 = reader.required<std::string>("encryptedPayloadBase64")};
}

JsonValue JsonCoder<RavuPairingMessage>::encode(const RavuPairingMessage& message) {
    return case_union::encode(message.asVariant());
}

RavuPairingMessage JsonCoder<RavuPairingMessage>::decode(const JsonValue& value, const CodingPath& path) {
    return case_union::decode<RavuPairingMessage, RavuPairingMessageVariant>(value, path);
}

}  // namespace ravu
