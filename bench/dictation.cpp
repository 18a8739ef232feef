// One 5-second utterance through the dictation engine's speech path (conditioning, resampling to
// 16 kHz, the whisper.cpp pipeline) beside whisper.cpp's own whisper_full on the same conditioned
// samples, with the same model and parameters: the ratio is our overhead. The model is the
// project's tiny generated one (random weights, decoding without temperature fallback), so the
// times say nothing about recognition speed with a real model.

#include <benchmark/benchmark.h>
#include <whisper.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "SpeechLikeAudio.h"
#include "companion/voice/whisper/AudioResampler.h"
#include "companion/voice/whisper/WhisperCppPipeline.h"
#include "core/audio/RavuAudioUtilities.h"

namespace {

constexpr double kSeconds = 5.0;
// One thread: ggml then sums in a fixed order, so both sides decode the very same tokens (with
// random weights, a different rounding sends the decoder down another path of another length).
const ravu::WhisperRecognitionSettings kSettings{.temperatureFallback = false, .threads = 1};

const std::filesystem::path& tinyModel() {
    static const std::filesystem::path model = [] {
        const auto folder = std::filesystem::temp_directory_path() / "ravu-bench-whisper";
        std::filesystem::create_directories(folder);
        const auto file = folder / "ggml-tiny-random.bin";
        const auto script =
            std::filesystem::path(__FILE__).parent_path().parent_path() / "scripts/make-tiny-whisper-model";
        const std::string command = std::string("'").append(script.string()).append("' '").append(file.string()) + "'";
        if (std::system(command.c_str()) != 0) std::abort();
        return file;
    }();
    return model;
}

std::vector<float> conditioned(const ravu::Bytes& pcm, int rate) {
    return ravu::RavuAudioUtilities::trimSilence(ravu::RavuAudioUtilities::pcm16ToFloatSamples(pcm), rate, 0.0018f,
                                                 300);
}

void setRealTime(benchmark::State& state) {
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void ours(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const ravu::Bytes pcm = ravu::bench::speechLikePcm(kSeconds, rate);
    ravu::WhisperCppLoader loader(kSettings);
    const auto pipeline = loader.load(tinyModel());
    if (!pipeline) {
        state.SkipWithError(pipeline.error().description.c_str());
        return;
    }
    for (auto _ : state) {
        const std::vector<float> samples = conditioned(pcm, rate);
        benchmark::DoNotOptimize(pipeline.value()->transcribe(samples, rate, {}));
    }
    setRealTime(state);
}

struct ContextDeleter {
    void operator()(whisper_context* context) const { whisper_free(context); }
};

void whisperFull(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const auto samples = ravu::resampleMono(conditioned(ravu::bench::speechLikePcm(kSeconds, rate), rate), rate, 16000);
    whisper_context_params contextParameters = whisper_context_default_params();
    contextParameters.use_gpu = false;
    const std::unique_ptr<whisper_context, ContextDeleter> context(
        whisper_init_from_file_with_params(tinyModel().c_str(), contextParameters));
    if (!context || !samples) {
        state.SkipWithError("the model or the audio could not be prepared");
        return;
    }
    const std::atomic<bool> abort{false};
    const whisper_full_params parameters = ravu::whisperDecodingParameters(kSettings, {}, &abort);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            whisper_full(context.get(), parameters, samples.value().data(), static_cast<int>(samples.value().size())));
    }
    setRealTime(state);
}

BENCHMARK(ours)->Name("utterance16kHz/ours")->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(whisperFull)->Name("utterance16kHz/whisperFull")->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ours)->Name("utterance48kHz/ours")->Arg(48000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(whisperFull)->Name("utterance48kHz/whisperFull")->Arg(48000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return ravu::bench::runWithRatios(argc, argv, ravu::bench::RatioReporter("ours", "whisperFull"));
}
