// Dictation hot paths: conditioning an utterance, cleaning and polishing its transcript, and the
// ADPCM codec. "x_realtime" is seconds of audio handled per second of work.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "SpeechLikeAudio.h"
#include "core/audio/RavuADPCMCodec.h"
#include "core/audio/RavuAudioUtilities.h"

namespace {

constexpr int kRate = 16000;
constexpr double kSeconds = 10.0;

ravu::Bytes speechLikePcm() { return ravu::bench::speechLikePcm(kSeconds, kRate); }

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
