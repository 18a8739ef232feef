// IMA ADPCM audio from a client, decoded, and any bytes taken as PCM and encoded: a stream we
// encoded decodes to as many samples as it was made from.

#include "AudioSamples.h"
#include "FuzzTarget.h"
#include "core/audio/RavuADPCMCodec.h"

namespace ravu::fuzz {

std::vector<std::string> fuzzSeeds() {
    return {asSeed(RavuADPCMCodec::encode(toneBetweenSilences(16000, 40))),
            asSeed(RavuADPCMCodec::encode(toneBetweenSilences(8000, 25))), asSeed(RavuADPCMCodec::encode(Bytes(3, 0)))};
}

}  // namespace ravu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravu;
    const ByteView input(data, size);
    const Bytes pcm = RavuADPCMCodec::decode(input);
    fuzz::require(pcm.size() % 2 == 0, "whole samples");
    fuzz::require(RavuADPCMCodec::decode(RavuADPCMCodec::encode(pcm)).size() == pcm.size(), "sample count kept");
    const Bytes encoded = RavuADPCMCodec::encode(input);
    fuzz::require(RavuADPCMCodec::decode(encoded).size() == size / 2 * 2, "sample count kept");
    return 0;
}
