// The voice-stream pipeline on the GUI thread, with the engine's recogniser replaced by the
// scripted one (it answers at once), so the times are the pipeline's own:
// - one 20 ms chunk of 16 kHz audio (append and speech detection, engine not ready), beside the
//   same append and loudness sum written out plainly;
// - "voiceEnd" to the completed status for a 5-second utterance: the final pass with conditioning
//   on the engine's worker, the scripted recognition, clean-up and typing through the injector.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cmath>

#include "RatioReporter.h"
#include "SpeechLikeAudio.h"
#include "VoiceBench.h"
#include "core/support/AtomicFile.h"
#include "core/support/LittleEndian.h"
#include "testing/TemporaryFolder.h"

namespace {

using namespace ravu;

constexpr std::size_t kChunkBytes = 640;  // 20 ms at 16 kHz

void chunkPath(benchmark::State& state) {
    bench::VoiceBench bench;
    const Bytes chunk(bench::speechLikePcm(0.02, 16000));
    const Uuid session = Uuid::random();
    std::size_t sent = 0;
    for (auto _ : state) {
        if (++sent * kChunkBytes > 12'000'000) {  // stay below the buffer's cap
            state.PauseTiming();
            bench.voice->discard(session);
            sent = 1;
            state.ResumeTiming();
        }
        bench.voice->handleIncomingVoiceChunk(chunk, session, bench.channel);
    }
}

void plainAppendAndLoudness(benchmark::State& state) {
    const Bytes chunk(bench::speechLikePcm(0.02, 16000));
    Bytes buffer;
    buffer.reserve(12'000'000);
    bool speech = false;
    for (auto _ : state) {
        if (buffer.size() + chunk.size() > 12'000'000) {
            state.PauseTiming();
            buffer.clear();
            state.ResumeTiming();
        }
        buffer.insert(buffer.end(), chunk.begin(), chunk.end());
        float sum = 0;
        for (std::size_t i = 0; i + 1 < chunk.size(); i += 2) {
            const float x =
                static_cast<float>(static_cast<std::int16_t>(readLittleEndian<std::uint16_t>(chunk, i))) / 32768.0f;
            sum += x * x;
        }
        speech = std::sqrt(sum / static_cast<float>(chunk.size() / 2)) > 0.002f;
        benchmark::DoNotOptimize(speech);
    }
}

void endToCompleted(benchmark::State& state) {
    bench::VoiceBench bench;
    const ravu::testing::TemporaryFolder folder;
    writeFileAtomically(folder / "model", "model");  // the scripted loader takes any file
    if (!bench.loadModel(folder / "model")) {
        state.SkipWithError("the scripted model did not load");
        return;
    }
    const Bytes utterance = bench::speechLikePcm(5.0, 16000);
    const Uuid session = Uuid::random();
    for (auto _ : state) {
        state.PauseTiming();
        const Uuid voiceID = Uuid::random();
        bench.bufferUtterance(session, voiceID, utterance);
        state.ResumeTiming();
        bench.finishUtterance(session, voiceID);
    }
}

BENCHMARK(chunkPath)->Name("chunk20ms/ours");
BENCHMARK(plainAppendAndLoudness)->Name("chunk20ms/plain");
BENCHMARK(endToCompleted)->Name("voiceEndToCompleted5s")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::runWithRatios(argc, argv, bench::RatioReporter("ours", "plain"));
}
