// The voice-stream pipeline on the GUI thread, with the engine's recogniser replaced by the
// scripted one (it answers at once), so the times are the pipeline's own:
// - one 20 ms chunk of 16 kHz audio (append and speech detection, engine not ready), beside the
//   same append and loudness sum written out plainly;
// - "voiceEnd" to the completed status for a 5-second utterance: the final pass with conditioning
//   on the engine's worker, the scripted recognition, clean-up and typing through the injector.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>
#include <cmath>

#include "RatioReporter.h"
#include "SpeechLikeAudio.h"
#include "companion/input/InputInjector.h"
#include "companion/voice/streams/VoiceStreams.h"
#include "core/support/LittleEndian.h"
#include "testing/DictationEngineStandIns.h"
#include "testing/InjectorStandIns.h"
#include "testing/ManualInputClock.h"
#include "testing/platform/events/RecordingEventSink.h"

namespace {

using namespace ravu;

constexpr std::size_t kChunkBytes = 640;  // 20 ms at 16 kHz

// A channel that goes nowhere: the sender below looks at the messages only.
class NoChannel final : public RavuTransportChannel {
public:
    bool isUSB() const override { return false; }
    std::optional<std::int64_t> usbDeviceID() const override { return std::nullopt; }
    void send(Bytes, SendCompletion) override {}
    void receiveExact(std::size_t, ReceiveCompletion) override {}
    void cancel() override {}
};

struct VoiceBench {
    explicit VoiceBench(bool engineReady) {
        ControlSettings settings{};
        settings.dictationMode = DictationEngineMode::localWhisper;
        injector.emplace(settings, standIns.backendsWith(events, clock));
        if (engineReady) {
            writeFileAtomically(speech.models / "ggml-large-v3-turbo.bin", "model");
            speech.engine().preloadSelectedModel();
            while (!speech.engine().loadState().isReady()) QCoreApplication::processEvents();
        }
        voice.emplace(*injector, speech.engine(), [this](RavuTransportChannel&, const RavuControlMessage& message) {
            const auto* status = std::get_if<msg::VoiceStatus>(&message);
            if (!status) return;
            if (status->payload.state == VoiceStatusUpdate::State::completed) ++completed;
            if (status->payload.state == VoiceStatusUpdate::State::listening && status->payload.transcript) ++previews;
        });
    }

    ravu::testing::ScriptedDictation speech;
    platform::RecordingEventSink events;
    ravu::testing::ManualInputClock clock;
    ravu::testing::InjectorStandIns standIns;
    std::optional<InputInjector> injector;
    std::shared_ptr<RavuTransportChannel> channel = std::make_shared<NoChannel>();
    std::optional<VoiceStreams> voice;
    int completed = 0;
    int previews = 0;
};

void chunkPath(benchmark::State& state) {
    VoiceBench bench(false);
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
    VoiceBench bench(true);
    const Bytes utterance = bench::speechLikePcm(5.0, 16000);
    const Uuid session = Uuid::random();
    QTimer tick;  // wakes the waits below while the worker's results are on their way
    tick.start(1);
    for (auto _ : state) {
        state.PauseTiming();
        const Uuid voiceID = Uuid::random();
        bench.voice->open(session, {voiceID, 16000, false}, bench.channel);
        // One chunk: the one preview it starts is over before the timed part.
        const int previews = bench.previews;
        bench.voice->handleIncomingVoiceChunk(utterance, session, bench.channel);
        while (bench.previews == previews) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const int before = bench.completed;
        state.ResumeTiming();
        bench.voice->finishVoiceStream(session, voiceID, false, bench.channel);
        while (bench.completed == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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
