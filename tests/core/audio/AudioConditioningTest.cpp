#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <vector>

#include "core/audio/RavuAudioUtilities.h"

namespace ravu {
namespace {

namespace audio = RavuAudioUtilities;

constexpr int kRate = 16000;
constexpr std::size_t kFrame = 320;  // 20 ms at 16 kHz
constexpr std::size_t kLeadIn = 1920;
constexpr std::size_t kTail = 5600;
constexpr int kEnginePadMillis = 300;
constexpr float kEngineThreshold = 0.0018f;
constexpr std::size_t kEnginePad = 4800;  // 300 ms at 16 kHz

std::vector<float> sine(std::size_t count, double frequency, double amplitude, int rate = kRate) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
    }
    return samples;
}

// A 4 kHz tone (passes the 80 Hz high-pass almost untouched) in the listed 20 ms frames; silence
// elsewhere. The tone stops on a zero crossing, so the filter leaves no voiced tail behind.
std::vector<float> toneInFrames(std::size_t frameCount, const std::set<std::size_t>& voicedFrames) {
    std::vector<float> samples(frameCount * kFrame, 0.0f);
    const std::vector<float> tone = sine(kFrame, 4000, 0.05);
    for (const std::size_t f : voicedFrames) std::copy(tone.begin(), tone.end(), samples.begin() + f * kFrame);
    return samples;
}

float rms(std::span<const float> samples) {
    double sum = 0;
    for (const float x : samples) sum += double(x) * x;
    return static_cast<float>(std::sqrt(sum / samples.size()));
}

bool allZero(std::span<const float> samples) {
    return std::all_of(samples.begin(), samples.end(), [](float x) { return x == 0.0f; });
}

TEST(AudioConditioning, ConvertsLittleEndianPcm16) {
    struct Case {
        Bytes pcm;
        std::vector<float> samples;
    };
    const Case cases[] = {
        {{}, {}},
        {{0x01}, {}},
        {{0x00, 0x80}, {-1.0f}},
        {{0xFF, 0x7F}, {32767.0f / 32768.0f}},
        {{0x00, 0x40, 0x01}, {0.5f}},
        {{0x00, 0x00, 0xFF, 0xFF, 0x00, 0xC0}, {0.0f, -1.0f / 32768.0f, -0.5f}},
    };
    for (const auto& c : cases) EXPECT_EQ(audio::pcm16ToFloatSamples(c.pcm), c.samples);
}

TEST(AudioConditioning, HighPassRemovesDcAndDecaysAStep) {
    EXPECT_TRUE(allZero(audio::highPassFilter80Hz(std::vector<float>(1000, 0.4f), kRate)));

    const float alpha = 0.001989437f / (0.001989437f + 1.0f / kRate);
    std::vector<float> step(50, 1.0f);
    step[0] = 0.0f;
    const std::vector<float> filtered = audio::highPassFilter80Hz(step, kRate);
    ASSERT_EQ(filtered.size(), step.size());
    EXPECT_EQ(filtered[0], 0.0f);
    for (std::size_t i = 1; i < filtered.size(); ++i) {
        EXPECT_NEAR(filtered[i], std::pow(alpha, float(i)), 1e-5f) << i;
    }
}

TEST(AudioConditioning, HighPassCutsAt80Hz) {
    const double alpha = 0.001989437 / (0.001989437 + 1.0 / kRate);
    for (const double frequency : {20.0, 80.0, 300.0, 1000.0, 6000.0}) {
        const std::vector<float> out = audio::highPassFilter80Hz(sine(kRate, frequency, 0.5), kRate);
        const double gain = rms(std::span<const float>(out).subspan(kRate / 2)) / (0.5 / std::numbers::sqrt2);
        // The response of y[i] = α(y[i-1] + x[i] - x[i-1]): α|1 - e^-jω| / |1 - αe^-jω|.
        const double w = 2 * std::numbers::pi * frequency / kRate;
        const double expected =
            alpha * std::sqrt(2 - 2 * std::cos(w)) / std::sqrt(1 - 2 * alpha * std::cos(w) + alpha * alpha);
        EXPECT_NEAR(gain, expected, 0.005) << frequency << " Hz";
    }
}

TEST(AudioConditioning, HighPassLeavesShortInputAlone) {
    const std::vector<float> one{0.7f};
    EXPECT_EQ(audio::highPassFilter80Hz(one, kRate), one);
    EXPECT_TRUE(audio::highPassFilter80Hz({}, kRate).empty());
}

TEST(AudioConditioning, TrimKeepsOnlySpansOfFourFramesOrMore) {
    struct Case {
        std::set<std::size_t> voiced;
        std::size_t expectedLength;  // 0: no speech found
    };
    const Case cases[] = {
        {{}, 0},
        {{20}, 0},
        {{20, 22}, 0},  // span 3
        // Span 4 (frames 20 to 23), padded by 300 ms on both sides.
        {{20, 23}, kLeadIn + 4 * kFrame + 2 * kEnginePad + kTail},
        {{20, 21, 22, 23}, kLeadIn + 4 * kFrame + 2 * kEnginePad + kTail},
        // Speech in the first frame keeps nothing before sample 0; at the end, nothing after.
        {{0, 3}, kLeadIn + 4 * kFrame + kEnginePad + kTail},
        {{46, 49}, kLeadIn + kEnginePad + 4 * kFrame + kTail},
    };
    for (const auto& c : cases) {
        const std::vector<float> trimmed =
            audio::trimSilence(toneInFrames(50, c.voiced), kRate, kEngineThreshold, kEnginePadMillis);
        EXPECT_EQ(trimmed.size(), c.expectedLength)
            << "first voiced frame " << (c.voiced.empty() ? -1 : int(*c.voiced.begin()));
    }
}

TEST(AudioConditioning, TrimmedSpeechIsSurroundedByZerosAndNormalised) {
    // One second of silence, one of a 440 Hz tone with a DC offset, one of silence.
    std::vector<float> signal(3 * kRate, 0.25f);
    const std::vector<float> tone = sine(kRate, 440, 0.05);
    std::transform(tone.begin(), tone.end(), signal.begin() + kRate, signal.begin() + kRate, std::plus<>());

    // The filter's decay after the tone stops still voices the frame that follows it.
    const std::vector<float> trimmed = audio::trimSilence(signal, kRate, kEngineThreshold, kEnginePadMillis);
    ASSERT_EQ(trimmed.size(), kLeadIn + (kRate + kFrame + 2 * kEnginePad) + kTail);
    const std::span<const float> all(trimmed);
    EXPECT_TRUE(allZero(all.first(kLeadIn)));
    EXPECT_TRUE(allZero(all.last(kTail)));
    EXPECT_FALSE(allZero(all.subspan(kLeadIn, kEnginePad + kFrame)));

    // The tone's frames dominate the 75th percentile, so they come out at the 0.16 target.
    const std::span<const float> speech = all.subspan(kLeadIn + kEnginePad + 10 * kFrame, kRate - 20 * kFrame);
    EXPECT_NEAR(rms(speech), 0.16f, 0.002f);

    // The DC offset is gone: the same tone without it conditions to the same samples.
    std::vector<float> withoutOffset(3 * kRate, 0.0f);
    std::copy(tone.begin(), tone.end(), withoutOffset.begin() + kRate);
    const std::vector<float> reference = audio::trimSilence(withoutOffset, kRate, kEngineThreshold, kEnginePadMillis);
    ASSERT_EQ(reference.size(), trimmed.size());
    for (std::size_t i = 0; i < trimmed.size(); i += 97) EXPECT_NEAR(trimmed[i], reference[i], 1e-4f) << i;
}

TEST(AudioConditioning, TrimFindsNoSpeechInSilenceNoiseFloorOrShortInput) {
    const std::vector<std::vector<float>> inputs = {
        {},
        std::vector<float>(kFrame - 1, 0.3f),  // less than one frame
        std::vector<float>(kRate, 0.0f),       // digital silence
        std::vector<float>(kRate, -0.6f),      // DC only
        sine(kRate, 4000, 0.0015),             // steady hum below the threshold
    };
    for (const auto& input : inputs) {
        EXPECT_TRUE(audio::trimSilence(input, kRate, kEngineThreshold, kEnginePadMillis).empty()) << input.size();
    }
}

TEST(AudioConditioning, TrimThresholdFollowsTheNoiseFloorUpToItsCeiling) {
    struct Case {
        double floorLevel;
        double burstLevel;
        float rmsThreshold;
        std::size_t expectedLength;
    };
    const std::size_t burst = kLeadIn + 10 * kFrame + kTail;
    const Case cases[] = {
        // A floor of 0.0025 is above the caller's minimum but lifts the threshold to 0.00525.
        {0.0025, 0.035, kEngineThreshold, burst},
        // A floor of 0.005 would lift it to 0.0105; the ceiling of 0.006 keeps a burst of 0.008.
        {0.005, 0.008, kEngineThreshold, burst},
        // The caller's minimum is capped too.
        {0.0025, 0.008, 0.5f, burst},
        {0.0025, 0.005, kEngineThreshold, 0},
    };
    for (const auto& c : cases) {
        std::vector<float> signal = sine(50 * kFrame, 4000, c.floorLevel * std::numbers::sqrt2);
        const std::vector<float> tone = sine(10 * kFrame, 4000, c.burstLevel * std::numbers::sqrt2);
        std::copy(tone.begin(), tone.end(), signal.begin() + 20 * kFrame);
        EXPECT_EQ(audio::trimSilence(signal, kRate, c.rmsThreshold, 0).size(), c.expectedLength)
            << c.floorLevel << " / " << c.burstLevel;
    }
}

TEST(AudioConditioning, NormalisationGainFromThe75thPercentileLevel) {
    struct Case {
        float level;
        float gain;  // 1: returned unchanged
    };
    const Case cases[] = {
        {0.15f, 1.0f},    // gain 1.0667, inside the dead band
        {0.001f, 1.0f},   // below 0.002: nothing worth amplifying
        {0.005f, 14.0f},  // 32, clamped
        {0.5f, 0.5f},     // 0.32, raised
        {0.04f, 4.0f},   {0.2f, 0.8f},
    };
    for (const auto& c : cases) {
        std::vector<float> samples(10 * kFrame);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = i % 2 ? -c.level : c.level;
        const std::vector<float> out = audio::normalizeSpeech(samples, kRate);
        ASSERT_EQ(out.size(), samples.size());
        if (c.gain == 1.0f) {
            EXPECT_EQ(out, samples) << c.level;
        } else {
            EXPECT_NEAR(out[0], c.gain * c.level, 1e-4f) << c.level;
            EXPECT_NEAR(out[1], -c.gain * c.level, 1e-4f) << c.level;
        }
    }
    EXPECT_TRUE(audio::normalizeSpeech({}, kRate).empty());
}

TEST(AudioConditioning, SoftClipStaysBelowFullScale) {
    // Quiet speech gets the largest gain; its peaks are clipped softly, symmetrically.
    std::vector<float> samples = sine(10 * kFrame, 4000, 0.005 * std::numbers::sqrt2);
    samples[100] = 2.0f / 14.0f;
    samples[101] = -2.0f / 14.0f;
    samples[102] = 0.06f;  // 0.84 after the gain, just above the knee
    const std::vector<float> out = audio::normalizeSpeech(samples, kRate);
    EXPECT_NEAR(out[100], 0.98f, 1e-4f);
    EXPECT_LT(out[100], 0.98f);
    EXPECT_EQ(out[101], -out[100]);
    EXPECT_NEAR(out[102], 0.82f + 0.16f * std::tanh(0.02f / 0.16f), 1e-5f);
    EXPECT_NEAR(out[1], 14.0f * samples[1], 1e-6f);
    for (const float x : out) EXPECT_LT(std::fabs(x), 0.98f);
}

TEST(AudioConditioning, FramesAreTwentyMillisecondsOrOneSampleBelow50Hz) {
    // Seven quiet samples and one loud: one-sample frames put the 75th percentile on a quiet
    // sample (gain 3.2); one 20 ms frame at 16 kHz averages the loud one in (gain 1.887).
    std::vector<float> samples(7, 0.05f);
    samples.push_back(0.2f);
    EXPECT_NEAR(audio::normalizeSpeech(samples, 40)[0], 0.05f * 3.2f, 1e-5f);
    EXPECT_NEAR(audio::normalizeSpeech(samples, kRate)[0], 0.05f * 0.16f / std::sqrt(0.0071875f), 1e-5f);
}

TEST(AudioConditioning, UnusableSampleRatesNeverReachTheArithmetic) {
    const std::vector<float> speech = toneInFrames(50, {20, 21, 22, 23});
    for (const int rate : {0, -1, -16000, INT_MIN, audio::kMaxSampleRate + 1, INT_MAX}) {
        EXPECT_TRUE(audio::trimSilence(speech, rate, kEngineThreshold, kEnginePadMillis).empty()) << rate;
        EXPECT_EQ(audio::highPassFilter80Hz(speech, rate), speech) << rate;
        EXPECT_EQ(audio::normalizeSpeech(speech, rate), speech) << rate;
    }
    for (const std::uint32_t rate : {0u, std::uint32_t(audio::kMaxSampleRate) + 1, 1u << 31, UINT32_MAX}) {
        EXPECT_FALSE(audio::wrapPCM16AsWAV(Bytes(4, 0), rate).has_value()) << rate;
    }
    // The highest usable rate still works end to end.
    const std::vector<float> fast = sine(audio::kMaxSampleRate, 4000, 0.05, audio::kMaxSampleRate);
    EXPECT_EQ(audio::trimSilence(fast, audio::kMaxSampleRate, kEngineThreshold, 0).size(),
              std::size_t(audio::kMaxSampleRate) * (1000 + 120 + 350) / 1000);
    EXPECT_TRUE(audio::wrapPCM16AsWAV(Bytes(4, 0), audio::kMaxSampleRate).has_value());
}

TEST(AudioConditioning, NegativePaddingKeepsTheSpeechOnly) {
    const std::vector<float> trimmed = audio::trimSilence(toneInFrames(50, {20, 23}), kRate, kEngineThreshold, -500);
    EXPECT_EQ(trimmed.size(), kLeadIn + 4 * kFrame + kTail);
}

TEST(AudioConditioning, WavHeaderBytes) {
    Bytes pcm(100);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::uint8_t>(i * 7);
    const auto wav = audio::wrapPCM16AsWAV(pcm, 16000);
    ASSERT_TRUE(wav.has_value());
    const Bytes header{'R', 'I', 'F', 'F', 136, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                       ' ', 16,  0,   0,   0,   1, 0,   1,   0,   0x80, 0x3E, 0,   0,   0x00, 0x7D,
                       0,   0,   2,   0,   16,  0, 'd', 'a', 't', 'a',  100,  0,   0,   0};
    ASSERT_EQ(wav->size(), 144u);
    EXPECT_EQ(Bytes(wav->begin(), wav->begin() + 44), header);
    EXPECT_EQ(Bytes(wav->begin() + 44, wav->end()), pcm);

    const auto empty = audio::wrapPCM16AsWAV({}, 44100);
    ASSERT_TRUE(empty.has_value());
    const Bytes emptyTail(empty->begin() + 24, empty->end());
    EXPECT_EQ(empty->size(), 44u);
    EXPECT_EQ((*empty)[4], 36);
    EXPECT_EQ(emptyTail, (Bytes{0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0}));
}

}  // namespace
}  // namespace ravu
