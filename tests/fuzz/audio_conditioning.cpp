// Dictation audio at whatever sample rate a client's voice session names: the first four bytes
// are the rate (any 32-bit value), the rest 16-bit PCM, run through every conditioning step the
// dictation engine uses.

#include <cmath>

#include "AudioSamples.h"
#include "FuzzTarget.h"
#include "core/audio/RavuAudioUtilities.h"

namespace ravu::fuzz {

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (const std::int32_t rate : {16000, 8000, 48000, 0, -1}) {
        Bytes input;
        appendLittleEndian<std::uint32_t>(input, static_cast<std::uint32_t>(rate));
        const Bytes pcm = toneBetweenSilences(rate > 0 ? rate : 16000, rate > 16000 ? 10 : 30);
        input.insert(input.end(), pcm.begin(), pcm.end());
        seeds.push_back(asSeed(input));
    }
    return seeds;
}

}  // namespace ravu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravu;
    namespace audio = RavuAudioUtilities;
    if (size < 4) return 0;
    const ByteView input(data, size);
    const auto rate = static_cast<std::int32_t>(readLittleEndian<std::uint32_t>(input, 0));
    const ByteView pcm = input.subspan(4);
    const auto samples = audio::pcm16ToFloatSamples(pcm);
    fuzz::require(samples.size() == pcm.size() / 2, "one float per sample");
    const auto trimmed = audio::trimSilence(samples, rate, 0.0018f, 300);
    for (const float sample : trimmed) fuzz::require(std::isfinite(sample), "finite samples");
    const auto filtered = audio::highPassFilter80Hz(samples, rate);
    fuzz::require(filtered.size() == samples.size(), "filtering keeps the length");
    const auto normalized = audio::normalizeSpeech(filtered, rate);
    fuzz::require(normalized.size() == samples.size(), "normalising keeps the length");
    if (const auto wav = audio::wrapPCM16AsWAV(pcm, static_cast<std::uint32_t>(rate))) {
        fuzz::require(wav->size() == 44 + pcm.size(), "header and data");
    }
    return 0;
}
