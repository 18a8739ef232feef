// Control frames. An input whose first byte is even is a received frame (a 4-byte length, then a
// sealed box) read as the session reads one; an odd one is a plaintext that is sealed, framed and
// read back, which must give what decoding the plaintext directly gives.

#include <optional>

#include "FuzzTarget.h"
#include "core/protocol/RavuProtocolError.h"
#include "core/protocol/RavuSecurity.h"
#include "testing/SampleControlMessages.h"

namespace ravu::fuzz {
namespace {

const RavuCipher& cipher() {
    static const RavuCipher fixed(Bytes(RavuCipher::kSecretLength, 0x5A));
    return fixed;
}

void readReceivedFrame(ByteView frame) {
    if (frame.size() < RavuFrameCodec::kHeaderLength) return;
    try {
        const auto length = RavuFrameCodec::readFrameLength(frame.first(RavuFrameCodec::kHeaderLength));
        const ByteView body = frame.subspan(RavuFrameCodec::kHeaderLength);
        require(length >= 1 && length <= RavuConstants::maxFrameBytes, "frame length within bounds");
        if (static_cast<std::size_t>(length) != body.size()) return;
        (void)RavuFrameCodec::decodePayload(body, cipher());
    } catch (const RavuProtocolError&) {
    } catch (const DecodingError&) {
    }
}

std::optional<RavuControlMessage> decodedOrNothing(const auto& decode) {
    try {
        return decode();
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

void sealAndReadBack(ByteView plaintext) {
    const Bytes frame = RavuFrameCodec::sealFrame(plaintext, cipher());
    const ByteView body = ByteView(frame).subspan(RavuFrameCodec::kHeaderLength);
    require(RavuFrameCodec::readFrameLength(ByteView(frame).first(RavuFrameCodec::kHeaderLength)) ==
                static_cast<std::int64_t>(body.size()),
            "header gives the box length");
    const auto throughFrame = decodedOrNothing([&] { return RavuFrameCodec::decodePayload(body, cipher()); });
    const auto direct = decodedOrNothing([&] { return decodeControlMessage(asText(plaintext)); });
    require(throughFrame == direct, "a sealed frame decodes as its plaintext");
}

}  // namespace

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (const auto& message : testing::oneMessagePerCase()) {
        seeds.push_back('\0' + asSeed(RavuFrameCodec::encode(message, cipher())));
        seeds.push_back('\1' + encodeControlMessage(message));
    }
    return seeds;
}

}  // namespace ravu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const ravu::ByteView rest(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        ravu::fuzz::readReceivedFrame(rest);
    } else {
        ravu::fuzz::sealAndReadBack(rest);
    }
    return 0;
}
