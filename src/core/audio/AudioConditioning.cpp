/*
 * Prepares recorded speech for recognition and packs 16-bit samples as a WAV file. trimSilence is
 * the main path: it filters out low rumble, measures 20 ms frames, keeps the stretch from the
 * first to the last voiced frame, has normalizeSpeech level it and sets silence around it. An
 * empty result from it means that no usable speech was found. The functions share no state, only
 * the frame and level helpers, so normalizeSpeech and the filter also work alone.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/audio/RavuAudioUtilities.h"
#include "core/support/LittleEndian.h"

namespace ravu::RavuAudioUtilities {
namespace {

constexpr float kHighPassRC = 0.001989437f;  // 1 / (2π × 80 Hz)
constexpr float kNoiseFloorFactor = 2.1f;
constexpr float kThresholdCeiling = 0.006f;
constexpr std::size_t kShortestSpeechFrames = 4;
constexpr int kLeadInMillis = 120;
constexpr int kTailMillis = 350;
constexpr float kTargetLevel = 0.16f;
// Quieter input is left as it is, so that near-silence is not raised by the full gain.
constexpr float kLowestAmplifiedLevel = 0.002f;
constexpr float kMinGain = 0.5f;
constexpr float kMaxGain = 14.0f;
// A gain this close to 1 is not worth applying: a level of 0.15 asks for about 1.07 and stays
// unchanged.
constexpr float kGainDeadBand = 0.08f;
constexpr float kSoftClipKnee = 0.82f;
constexpr float kSoftClipWidth = 0.16f;
constexpr std::size_t kWavHeaderSize = 44;

// 20 ms analysis frames; below 50 Hz a frame is one sample.
std::size_t frameLength(int sampleRate) { return sampleRate >= 50 ? static_cast<std::size_t>(sampleRate / 50) : 1; }

// Needs at least one sample, or it divides zero by zero; frameLevels skips empty frames for that
// reason.
float rootMeanSquare(std::span<const float> samples) {
    float sumOfSquares = 0;  // single precision on purpose: levels must match across builds
    for (const float x : samples) sumOfSquares += x * x;
    return std::sqrt(sumOfSquares / static_cast<float>(samples.size()));
}

// Levels of the frames [f·L, min(n, (f+1)·L)) for f < frameCount, skipping empty ones.
std::vector<float> frameLevels(std::span<const float> samples, std::size_t length, std::size_t frameCount) {
    std::vector<float> levels;
    levels.reserve(frameCount);
    for (std::size_t f = 0; f < frameCount; ++f) {
        const std::size_t begin = f * length;
        const std::size_t end = std::min(samples.size(), begin + length);
        if (begin >= end) continue;
        levels.push_back(rootMeanSquare(samples.subspan(begin, end - begin)));
    }
    return levels;
}

// Takes its own copy because nth_element reorders it, while trimSilence still needs the levels in
// time order. `index` must be below the size.
float levelAtRank(std::vector<float> levels, std::size_t index) {
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(index), levels.end());
    return levels[index];
}

// Leaves values up to the knee alone and bends larger ones smoothly towards 0.82 + 0.16 = 0.98,
// keeping the sign: 1.0 becomes about 0.95.
float softClip(float g) {
    const float magnitude = std::fabs(g);
    if (magnitude <= kSoftClipKnee) return g;
    const float clipped = kSoftClipKnee + kSoftClipWidth * std::tanh((magnitude - kSoftClipKnee) / kSoftClipWidth);
    return std::copysign(clipped, g);
}

void putTag(Bytes& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

}  // namespace

std::vector<float> pcm16ToFloatSamples(ByteView pcm16) {
    // An odd last byte is dropped.
    const std::size_t count = pcm16.size() / 2;
    std::vector<float> samples;
    samples.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = static_cast<std::int16_t>(readLittleEndian<std::uint16_t>(pcm16, 2 * i));
        // The range becomes -1.0 up to just under 1.0: -32768 gives exactly -1.0.
        samples.push_back(static_cast<float>(value) * (1.0f / 32768.0f));
    }
    return samples;
}

std::vector<float> highPassFilter80Hz(std::span<const float> samples, int sampleRate) {
    if (samples.size() < 2 || !isUsableSampleRate(sampleRate)) return {samples.begin(), samples.end()};
    const float dt = 1.0f / static_cast<float>(sampleRate);
    const float alpha = kHighPassRC / (kHighPassRC + dt);
    std::vector<float> filtered;
    filtered.reserve(samples.size());
    filtered.push_back(0.0f);
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // Each output follows the change between neighbouring inputs, so a constant offset yields
        // zeros. At 16 kHz alpha is about 0.97.
        filtered.push_back(alpha * ((filtered.back() + samples[i]) - samples[i - 1]));
    }
    return filtered;
}

std::vector<float> trimSilence(std::span<const float> samples, int sampleRate, float rmsThreshold, int padMillis) {
    if (samples.empty() || !isUsableSampleRate(sampleRate)) return {};
    const std::vector<float> filtered = highPassFilter80Hz(samples, sampleRate);
    const std::size_t length = frameLength(sampleRate);
    // Rounded down: a last partial frame is not measured, though the padding may still keep its
    // samples.
    const std::size_t frameCount = filtered.size() / length;
    if (frameCount == 0) return {};

    const std::vector<float> levels = frameLevels(filtered, length, frameCount);
    const float p20 = levelAtRank(levels, std::min(frameCount / 5, frameCount - 1));
    // The quietest fifth of the frames gives the noise floor. With p20 = 0.002 and rmsThreshold =
    // 0.003 the threshold is 0.0042; with p20 = 0.004 the product 0.0084 is cut to 0.006. The
    // ceiling also limits the caller's own threshold.
    const float threshold = std::min(kThresholdCeiling, std::max(rmsThreshold, kNoiseFloorFactor * p20));

    const auto isVoiced = [threshold](float level) { return level >= threshold; };
    const auto firstVoiced = std::find_if(levels.begin(), levels.end(), isVoiced);
    if (firstVoiced == levels.end()) return {};
    const auto lastVoiced = std::find_if(levels.rbegin(), levels.rend(), isVoiced);
    const auto first = static_cast<std::size_t>(firstVoiced - levels.begin());
    // A reverse iterator's distance to rend() is its index plus one: with the last voiced frame at
    // 7 the distance is 8.
    const auto last = static_cast<std::size_t>(levels.rend() - lastVoiced) - 1;
    // The span counts quiet frames in between too, so voiced frames 3 and 6 alone make the
    // required four.
    if (last - first + 1 < kShortestSpeechFrames) return {};

    // A negative padding would invert the kept range; it keeps no padding instead.
    const auto pad = static_cast<std::size_t>(std::max(0LL, static_cast<long long>(padMillis) * sampleRate / 1000));
    // Compared before subtracting, because the unsigned difference would wrap. At 16 kHz, frame 5
    // starts at sample 1600; with 200 ms of padding (3200 samples) the range begins at 0.
    const std::size_t begin = first * length > pad ? first * length - pad : 0;
    const std::size_t end = std::min(filtered.size(), (last + 1) * length + pad);

    const std::vector<float> speech =
        normalizeSpeech(std::span<const float>(filtered).subspan(begin, end - begin), sampleRate);
    if (speech.empty()) return {};

    // At 16 kHz this puts 1920 zero samples before the speech and 5600 after it.
    const auto leadIn = static_cast<std::size_t>(sampleRate * kLeadInMillis / 1000);
    const auto tail = static_cast<std::size_t>(sampleRate * kTailMillis / 1000);
    std::vector<float> conditioned;
    conditioned.reserve(leadIn + speech.size() + tail);
    conditioned.resize(leadIn, 0.0f);
    conditioned.insert(conditioned.end(), speech.begin(), speech.end());
    conditioned.resize(conditioned.size() + tail, 0.0f);
    return conditioned;
}

std::vector<float> normalizeSpeech(std::span<const float> samples, int sampleRate) {
    if (samples.empty()) return {};
    if (!isUsableSampleRate(sampleRate)) return {samples.begin(), samples.end()};
    const std::size_t length = frameLength(sampleRate);
    // At least one frame, so a clip shorter than 20 ms is still measured, as a single short frame.
    const std::size_t frameCount = std::max<std::size_t>(1, samples.size() / length);
    const std::vector<float> levels = frameLevels(samples, length, frameCount);
    if (levels.empty()) return {samples.begin(), samples.end()};

    // The upper quartile follows the louder speech frames, not the pauses between words. Of 40
    // levels it takes index 30 in ascending order.
    const float p75 = levelAtRank(levels, std::min(3 * levels.size() / 4, levels.size() - 1));
    if (p75 < kLowestAmplifiedLevel) return {samples.begin(), samples.end()};
    // A level of 0.04 gets a gain of 4; 0.005 would need 32 and is held at 14.
    const float gain = std::clamp(kTargetLevel / p75, kMinGain, kMaxGain);
    if (std::fabs(gain - 1.0f) < kGainDeadBand) return {samples.begin(), samples.end()};

    std::vector<float> normalized;
    normalized.reserve(samples.size());
    for (const float x : samples) normalized.push_back(softClip(gain * x));
    return normalized;
}

std::optional<Bytes> wrapPCM16AsWAV(ByteView pcm16, std::uint32_t sampleRate) {
    // The RIFF size field holds data size + 36.
    constexpr std::size_t kLargestData = std::numeric_limits<std::uint32_t>::max() - 36;
    // Checked before the narrowing below, so that neither size field can wrap.
    if (!isUsableSampleRate(sampleRate) || pcm16.size() > kLargestData) return std::nullopt;
    const auto dataSize = static_cast<std::uint32_t>(pcm16.size());
    Bytes wav;
    wav.reserve(kWavHeaderSize + pcm16.size());
    putTag(wav, "RIFF");
    // Counts everything after this field: the 44 header bytes less the first 8, plus the data. For
    // 32000 bytes of samples it holds 32036.
    appendLittleEndian<std::uint32_t>(wav, dataSize + 36);
    putTag(wav, "WAVE");
    putTag(wav, "fmt ");
    appendLittleEndian<std::uint32_t>(wav, 16);  // format chunk size
    appendLittleEndian<std::uint16_t>(wav, 1);   // PCM
    appendLittleEndian<std::uint16_t>(wav, 1);   // one channel
    appendLittleEndian<std::uint32_t>(wav, sampleRate);
    appendLittleEndian<std::uint32_t>(wav, sampleRate * 2);  // byte rate
    appendLittleEndian<std::uint16_t>(wav, 2);               // bytes per sample frame
    appendLittleEndian<std::uint16_t>(wav, 16);              // bits per sample
    putTag(wav, "data");
    appendLittleEndian<std::uint32_t>(wav, dataSize);
    wav.insert(wav.end(), pcm16.begin(), pcm16.end());
    return wav;
}

}  // namespace ravu::RavuAudioUtilities
