#include <array>
#include <utility>

#include "core/protocol/RavuPairingHandshake.h"
#include "core/support/Base64.h"

namespace ravu {

namespace {

constexpr std::size_t kCaseCount = std::variant_size_v<RavuPairingMessageVariant>;

template <std::size_t... I>
constexpr std::array<std::string_view, kCaseCount> caseNamesOf(std::index_sequence<I...>) {
    return {std::variant_alternative_t<I, RavuPairingMessageVariant>::kName...};
}

constexpr auto kCaseNames = caseNamesOf(std::make_index_sequence<kCaseCount>{});

template <class Case>
RavuPairingMessage decodeCase(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return Case{reader.required<decltype(Case::payload)>("_0")};
}

using CaseDecoder = RavuPairingMessage (*)(const JsonValue&, const CodingPath&);

template <std::size_t... I>
constexpr std::array<CaseDecoder, kCaseCount> caseDecodersOf(std::index_sequence<I...>) {
    return {&decodeCase<std::variant_alternative_t<I, RavuPairingMessageVariant>>...};
}

constexpr auto kCaseDecoders = caseDecodersOf(std::make_index_sequence<kCaseCount>{});

}  // namespace

PairRequest PairRequest::make(Uuid requestID, std::string deviceName, ClientPlatform platform,
                              ByteView clientPublicKey) {
    return {requestID, std::move(deviceName), platform, base64Encode(clientPublicKey)};
}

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
    return std::visit(
        [](const auto& payload) {
            using Case = std::remove_cvref_t<decltype(payload)>;
            return encodeUnionCase(Case::kName, JsonObjectWriter().field("_0", payload.payload).take());
        },
        message.asVariant());
}

RavuPairingMessage JsonCoder<RavuPairingMessage>::decode(const JsonValue& value, const CodingPath& path) {
    const auto member = readUnionMember(value, path, kCaseNames);
    return kCaseDecoders[member.caseIndex](member.value, path.key(member.caseName));
}

}  // namespace ravu
