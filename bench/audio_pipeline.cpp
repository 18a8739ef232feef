// Dictation hot paths: conditioning an utterance, cleaning and polishing its transcript, and the
// ADPCM codec. "x_realtime" is seconds of audio handled per second of work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/audio/RavuADPCMCodec.h"
#include "core/audio/RavuAudioUtilities.h"

namespace {

constexpr int kRate = 16000;
constexpr double kSeconds = 10.0;

// Voiced syllables (a 120 Hz buzz with a few formant-like harmonics, swelling at about 4 Hz)
// with pauses between phrases, over a faint noise floor and a little mains hum.
ravu::Bytes speechLikePcm() {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 30.0);
    const auto count = static_cast<std::size_t>(kSeconds * kRate);
    ravu::Bytes pcm;
    pcm.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const bool inPhrase = std::fmod(t, 2.5) > 0.4;
        const double envelope = inPhrase ? std::pow(std::sin(std::numbers::pi * 4 * t), 2) : 0.0;
        double voice = 0;
        for (const auto& [harmonic, weight] : {std::pair{1, 1.0}, {3, 0.6}, {6, 0.4}, {12, 0.2}, {20, 0.1}}) {
            voice += weight * std::sin(2 * std::numbers::pi * 120 * harmonic * t);
        }
        const double sample = 4000 * envelope * voice + 200 * std::sin(2 * std::numbers::pi * 50 * t) + noise(random);
        const auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(sample)));
        pcm.push_back(static_cast<std::uint8_t>(value & 0xFF));
        pcm.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return pcm;
}

void setRealTime(benchmark::State& state) {
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ConditionTenSecondsOfSpeech(benchmark::State& state) {
    const ravu::Bytes pcm = speechLikePcm();
    if (ravu::RavuAudioUtilities::trimSilence(ravu::RavuAudioUtilities::pcm16ToFloatSamples(pcm), kRate, 0.0018f, 300)
            .empty()) {
        state.SkipWithError("the synthetic speech was taken for silence");
        return;
    }
    for (auto _ : state) {
        const std::vector<float> samples = ravu::RavuAudioUtilities::pcm16ToFloatSamples(pcm);
        benchmark::DoNotOptimize(ravu::RavuAudioUtilities::trimSilence(samples, kRate, 0.0018f, 300));
    }
    setRealTime(state);
}
BENCHMARK(BM_ConditionTenSecondsOfSpeech)->Unit(benchmark::kMillisecond);

// 60 words with fillers, a repeat, a spoken address, a layout command, a list and product names.
const std::string kTranscript =
    "um so the the meeting with the design team is at noon tomorrow, you know, and i think we should "
    "send the notes to anna dot berg at example dot com new line bullet open x code on the mac book "
    "bullet check the rover app on my iphone bullet post the build to test flight [keyboard clicking] "
    "before friday";

void BM_CleanAndPolishTranscript(benchmark::State& state) {
    for (auto _ : state) {
        const std::string cleaned = ravu::RavuAudioUtilities::cleanTranscript(kTranscript);
        benchmark::DoNotOptimize(ravu::RavuAudioUtilities::smartPolishDeterministic(cleaned));
    }
}
BENCHMARK(BM_CleanAndPolishTranscript)->Unit(benchmark::kMicrosecond);

void BM_AdpcmEncodeTenSeconds(benchmark::State& state) {
    const ravu::Bytes pcm = speechLikePcm();
    for (auto _ : state) benchmark::DoNotOptimize(ravu::RavuADPCMCodec::encode(pcm));
    setRealTime(state);
}
BENCHMARK(BM_AdpcmEncodeTenSeconds)->Unit(benchmark::kMicrosecond);

void BM_AdpcmDecodeTenSeconds(benchmark::State& state) {
    const ravu::Bytes stream = ravu::RavuADPCMCodec::encode(speechLikePcm());
    for (auto _ : state) benchmark::DoNotOptimize(ravu::RavuADPCMCodec::decode(stream));
    setRealTime(state);
}
BENCHMARK(BM_AdpcmDecodeTenSeconds)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
