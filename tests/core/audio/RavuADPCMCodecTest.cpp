#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/audio/RavuADPCMCodec.h"

namespace ravu {
namespace {

Bytes pcmBytes(const std::vector<int>& samples) {
    Bytes bytes;
    for (const int sample : samples) {
        const auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(sample));
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return bytes;
}

std::vector<int> samplesOf(const Bytes& pcm) {
    std::vector<int> samples;
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
        samples.push_back(static_cast<std::int16_t>(pcm[i] | (pcm[i + 1] << 8)));
    }
    return samples;
}

TEST(RavuADPCMCodec, EncodesHeaderAndPackedCodes) {
    struct Case {
        Bytes pcm;
        Bytes stream;
    };
    const Case cases[] = {
        {{}, {}},
        {{0x34}, {}},
        {pcmBytes({-2}), {0xFE, 0xFF, 0x00, 0x00}},
        {{0x34, 0x12, 0x99}, {0x34, 0x12, 0x00, 0x00}},
        // 0 -> 100: step 7 gives code 7 and predictor 11; then step 16 gives code 7 again, 41.
        {pcmBytes({0, 100}), {0x00, 0x00, 0x00, 0x01, 0x07}},
        {pcmBytes({0, -100}), {0x00, 0x00, 0x00, 0x01, 0x0F}},
        {pcmBytes({0, 100, 100}), {0x00, 0x00, 0x00, 0x00, 0x77}},
        // Three codes: flag 1, the last byte's high nibble stays 0.
        {pcmBytes({0, 100, 100, 100}), {0x00, 0x00, 0x00, 0x01, 0x77, 0x07}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RavuADPCMCodec::encode(c.pcm), c.stream) << "input of " << c.pcm.size() << " bytes";
    }
}

TEST(RavuADPCMCodec, DecodesHeaderAndCodes) {
    struct Case {
        Bytes stream;
        std::vector<int> samples;
    };
    const Case cases[] = {
        {{}, {}},
        {{0x34, 0x12, 0x00}, {}},
        {{0x34, 0x12, 0x00, 0x00}, {0x1234}},
        {{0x34, 0x12, 0x00, 0x01}, {0x1234}},
        {{0x00, 0x00, 0x00, 0x01, 0x07}, {0, 11}},
        {{0x00, 0x00, 0x00, 0x00, 0x77}, {0, 11, 41}},
        {{0x00, 0x00, 0x00, 0x01, 0x77, 0x07}, {0, 11, 41, 104}},
        // The unused high nibble of an odd stream is never decoded.
        {{0x00, 0x00, 0x00, 0x01, 0x77, 0xF7}, {0, 11, 41, 104}},
        // Only bit 0 of the flag byte counts.
        {{0x00, 0x00, 0x00, 0xFE, 0x77}, {0, 11, 41}},
        // Clamped at the bottom, then the next step (16) moves up by 2.
        {{0x00, 0x80, 0x00, 0x00, 0x0F}, {-32768, -32768, -32766}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(samplesOf(RavuADPCMCodec::decode(c.stream)), c.samples) << "stream of " << c.stream.size();
    }
}

TEST(RavuADPCMCodec, ClampsTheHeaderStepIndex) {
    const Bytes clamped = RavuADPCMCodec::decode(Bytes{0x00, 0x00, 200, 0x00, 0x11, 0x99});
    EXPECT_EQ(clamped, RavuADPCMCodec::decode(Bytes{0x00, 0x00, 88, 0x00, 0x11, 0x99}));
    // At the largest step, a code of 1 moves by 32767 >> 3 plus 32767 >> 2.
    EXPECT_EQ(samplesOf(clamped)[1], (32767 >> 3) + (32767 >> 2));
}

TEST(RavuADPCMCodec, PredictorStaysWithinSixteenBitsAtTheLimits) {
    Bytes stream{0x00, 0x00, 0x00, 0x00};
    stream.insert(stream.end(), 40, 0x77);  // largest rises
    stream.insert(stream.end(), 80, 0xFF);  // largest falls
    const std::vector<int> samples = samplesOf(RavuADPCMCodec::decode(stream));
    ASSERT_EQ(samples.size(), 241u);
    EXPECT_EQ(samples[80], 32767);
    EXPECT_EQ(samples[240], -32768);
    EXPECT_TRUE(std::is_sorted(samples.begin(), samples.begin() + 81));
    EXPECT_TRUE(std::is_sorted(samples.rbegin(), samples.rbegin() + 160));

    // The encoder follows a full-scale square wave: its predictor is held at the limits, so no
    // sample wraps round to the other sign.
    std::vector<int> square;
    for (int i = 0; i < 400; ++i) square.push_back((i / 50) % 2 ? -32768 : 32767);
    const std::vector<int> decoded = samplesOf(RavuADPCMCodec::decode(RavuADPCMCodec::encode(pcmBytes(square))));
    ASSERT_EQ(decoded.size(), square.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (i % 100 >= 70) {
            EXPECT_LT(decoded[i], 0) << i;
        } else if (i % 100 >= 20 && i % 100 < 50) {
            EXPECT_GT(decoded[i], 0) << i;
        }
    }
}

TEST(RavuADPCMCodec, SilenceAndTheFirstSampleSurviveExactly) {
    const Bytes silence(2 * 1000, 0x00);
    const Bytes stream = RavuADPCMCodec::encode(silence);
    ASSERT_EQ(stream.size(), 4u + 500u);
    EXPECT_TRUE(std::all_of(stream.begin() + 4, stream.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(RavuADPCMCodec::decode(stream), silence);

    for (const int first : {-32768, -1, 0, 12345, 32767}) {
        const Bytes decoded = RavuADPCMCodec::decode(RavuADPCMCodec::encode(pcmBytes({first, 0, 500})));
        EXPECT_EQ(samplesOf(decoded).front(), first);
    }
}

TEST(RavuADPCMCodec, RoundTripTracksSpeechBandSignals) {
    constexpr int kRate = 16000;
    for (const double frequency : {200.0, 440.0, 1000.0, 3000.0}) {
        std::vector<int> sine;
        for (int i = 0; i < kRate; ++i) {
            sine.push_back(
                static_cast<int>(std::lround(12000 * std::sin(2 * std::numbers::pi * frequency * i / kRate))));
        }
        Bytes pcm = pcmBytes(sine);
        pcm.push_back(0x7F);  // a trailing odd byte is dropped
        const Bytes stream = RavuADPCMCodec::encode(pcm);
        EXPECT_EQ(stream.size(), 4u + sine.size() / 2);
        const std::vector<int> decoded = samplesOf(RavuADPCMCodec::decode(stream));
        ASSERT_EQ(decoded.size(), sine.size());

        // After the step size has adapted (a few ms), the error stays small and the overall
        // signal-to-noise ratio is that of a working 4-bit coder.
        double signal = 0;
        double noise = 0;
        int worst = 0;
        for (std::size_t i = 0; i < sine.size(); ++i) {
            const int error = decoded[i] - sine[i];
            signal += double(sine[i]) * sine[i];
            noise += double(error) * error;
            if (i >= 100) worst = std::max(worst, std::abs(error));
        }
        EXPECT_GT(10 * std::log10(signal / noise), 20.0) << frequency << " Hz";
        EXPECT_LT(worst, 2000) << frequency << " Hz";
    }
}

}  // namespace
}  // namespace ravu
