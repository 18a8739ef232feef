// The pairing formats a client controls: the pairing URI (from a QR code or a link) and the
// pairing messages of a pairing frame's body, with an approval opened by a client key. What
// decodes survives a round trip unchanged.

#include <optional>

#include "FuzzTarget.h"
#include "core/protocol/RavuPairing.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "core/protocol/RavuProtocolError.h"
#include "core/support/CryptoError.h"

namespace ravu::fuzz {
namespace {

const Curve25519PrivateKey& clientKey() {
    static const auto key = Curve25519PrivateKey::fromRaw(Bytes(Curve25519PrivateKey::kSize, 0x33));
    return key;
}

const RavuPairingPayload& samplePayload() {
    static const auto payload =
        RavuPairingPayload::make(*Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), "Studio", Bytes(32, 0x11), 47820,
                                 47821, {"studio.local", "192.168.1.20", "100.101.102.103"});
    return payload;
}

void readUri(std::string_view text) {
    try {
        const auto payload = RavuPairingPayload::fromURIString(text);
        require(RavuPairingPayload::fromURIString(payload.toURIString()) == payload, "URI round trip");
    } catch (const RavuProtocolError&) {
    } catch (const DecodingError&) {
    }
}

void readMessage(ByteView body) {
    std::optional<RavuPairingMessage> message;
    try {
        message = RavuPairingHandshake::decodePayload(body);
    } catch (const DecodingError&) {
        return;
    }
    Bytes frame;
    try {
        frame = RavuPairingHandshake::encodeFrame(*message);
    } catch (const RavuProtocolError&) {
        return;  // a body near the frame limit may grow past it when written again ("1e9")
    }
    require(
        RavuPairingHandshake::decodePayload(ByteView(frame).subspan(RavuPairingHandshake::kHeaderLength)) == *message,
        "message round trip");
    const auto* approved = std::get_if<pairing::Approved>(&*message);
    if (approved == nullptr) return;
    try {
        (void)RavuPairingHandshake::openApproval(approved->payload, clientKey());
    } catch (const RavuProtocolError&) {
    } catch (const CryptoError&) {
    } catch (const DecodingError&) {
    }
}

}  // namespace

std::vector<std::string> fuzzSeeds() {
    const auto request = PairRequest::make(*Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E"), "Ana's phone",
                                           ClientPlatform::iPhone, clientKey().publicKey().raw());
    const RavuPairingMessage messages[] = {
        pairing::Request{request},
        pairing::Approved{RavuPairingHandshake::sealApproval(request, samplePayload())},
        pairing::Rejected{"Declined on the computer"},
        pairing::UsbAutoPair{samplePayload()},
    };
    std::vector<std::string> seeds = {'U' + samplePayload().toURIString()};
    for (const auto& message : messages) {
        const Bytes frame = RavuPairingHandshake::encodeFrame(message);
        seeds.push_back('M' + asSeed(ByteView(frame).subspan(RavuPairingHandshake::kHeaderLength)));
    }
    return seeds;
}

}  // namespace ravu::fuzz

// The first byte chooses: 'U' reads the rest as a pairing URI, anything else as a message body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const ravu::ByteView rest(data + 1, size - 1);
    if (data[0] == 'U') {
        ravu::fuzz::readUri(ravu::asText(rest));
    } else {
        ravu::fuzz::readMessage(rest);
    }
    return 0;
}
