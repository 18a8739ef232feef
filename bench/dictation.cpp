// Dictation with whisper.cpp at the shapes of real models: the project's tiny one, base.en's and
// large-v3-turbo's (the default model). Each is generated at run time into a temporary folder
// (1.6 GB for the default shape; removed at exit) with random weights and a decoder wired to
// say a seven-word sentence whatever it hears, so that every shape decodes the short text a real
// utterance of that length gives, while its encoder costs what the real model's does. Each shape
// runs with the encoder's context fitted to the audio and with the whole 30 s window:
// - ".../ours": "voiceEnd" to the completed status for a 3.3 s utterance through the voice
//   streams and the engine (conditioning, recognition, clean-up, typing through the recording
//   injector). The preview the utterance starts is over before the timed part.
// - ".../whisperFull": whisper_full alone on the same conditioned samples, same parameters.
// Times are real time; CPU time is the whole process's, the CPU-seconds of one utterance. The
// counter loaded_MB is the resident memory the loaded model added (weights, caches, buffers).
// Each case runs with the product's thread count (the processors this process may use, at most
// 8) and with one thread.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <whisper.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "SpeechLikeAudio.h"
#include "VoiceBench.h"
#include "companion/voice/whisper/WhisperCppPipeline.h"
#include "core/audio/RavuAudioUtilities.h"
#include "testing/TemporaryFolder.h"

namespace {

using namespace ravu;

constexpr double kUtteranceSeconds = 3.3;
constexpr int kRate = 16000;
const std::string kSentence = "hello world this is a dictation test";

const std::filesystem::path& generatedModel(const std::string& shape) {
    static const ravu::testing::TemporaryFolder folder;
    static std::map<std::string, std::filesystem::path> models;
    if (const auto found = models.find(shape); found != models.end()) return found->second;
    const auto file = folder / ("ggml-" + shape + ".bin");
    const auto script = std::filesystem::path(__FILE__).parent_path().parent_path() / "scripts/make-tiny-whisper-model";
    const std::string command =
        "'" + script.string() + "' '" + file.string() + "' --shape " + shape + " --says " + kSentence;
    if (std::system(command.c_str()) != 0) std::abort();
    return models.emplace(shape, file).first->second;
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

WhisperRecognitionSettings settingsFor(bool fitted, int threads) {
    return {.threads = threads, .fitAudioContext = fitted};
}

std::vector<float> conditioned(const Bytes& pcm) {
    return RavuAudioUtilities::trimSilence(RavuAudioUtilities::pcm16ToFloatSamples(pcm), kRate, 0.0018f, 300);
}

void ours(benchmark::State& state, std::string shape, bool fitted, int threads) {
    const auto& model = generatedModel(shape);
    const double before = residentMegabytes();
    bench::VoiceBench bench(
        [fitted, threads] { return std::make_unique<WhisperCppLoader>(settingsFor(fitted, threads)); });
    if (!bench.loadModel(model)) {
        state.SkipWithError(bench.speech.engine().loadState().label().c_str());
        return;
    }
    const double loaded = residentMegabytes() - before;
    const Bytes utterance = bench::speechLikePcm(kUtteranceSeconds, kRate);
    const Uuid session = Uuid::random();
    for (auto _ : state) {
        state.PauseTiming();
        const Uuid voiceID = Uuid::random();
        bench.bufferUtterance(session, voiceID, utterance);
        state.ResumeTiming();
        bench.finishUtterance(session, voiceID);
    }
    std::string heard = bench.lastTranscript;
    std::transform(heard.begin(), heard.end(), heard.begin(), [](unsigned char c) { return std::tolower(c); });
    if (heard.find(kSentence) == std::string::npos) {
        state.SkipWithError(("the words did not come out: " + bench.lastTranscript).c_str());
    }
    state.counters["loaded_MB"] = loaded;
}

struct ContextDeleter {
    void operator()(whisper_context* context) const { whisper_free(context); }
};

void whisperFull(benchmark::State& state, std::string shape, bool fitted, int threads) {
    const auto& model = generatedModel(shape);
    const std::vector<float> samples = conditioned(bench::speechLikePcm(kUtteranceSeconds, kRate));
    const double before = residentMegabytes();
    whisper_context_params contextParameters = whisper_context_default_params();
    contextParameters.use_gpu = false;
    const std::unique_ptr<whisper_context, ContextDeleter> context(
        whisper_init_from_file_with_params(model.c_str(), contextParameters));
    if (!context) {
        state.SkipWithError("the model could not be loaded");
        return;
    }
    const double loaded = residentMegabytes() - before;
    const WhisperAbortFlags none;
    whisper_full_params parameters = whisperDecodingParameters(settingsFor(fitted, threads), {}, &none);
    if (fitted) parameters.audio_ctx = fittedAudioContext(samples.size(), whisper_model_n_audio_ctx(context.get()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            whisper_full(context.get(), parameters, samples.data(), static_cast<int>(samples.size())));
    }
    state.counters["loaded_MB"] = loaded;
}

// The product's thread count and one thread: ggml's threads wait for each other by spinning,
// so on a machine busy with other work the first measures the scheduler as much as the model.
void registerShape(const std::string& shape, int iterations) {
    const WhisperAbortFlags none;
    const int productThreads = whisperDecodingParameters({}, {}, &none).n_threads;
    const std::vector<int> threadCounts = productThreads > 1 ? std::vector{productThreads, 1} : std::vector{1};
    for (const int threads : threadCounts) {
        for (const bool fitted : {true, false}) {
            const std::string name = "utterance3.3s/" + shape + "/" + std::to_string(threads) + "threads" +
                                     (fitted ? "/fittedContext" : "/wholeWindow");
            for (const auto& [role, run] : {std::pair{"/ours", &ours}, std::pair{"/whisperFull", &whisperFull}}) {
                benchmark::RegisterBenchmark((name + role).c_str(), run, shape, fitted, threads)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MeasureProcessCPUTime()
                    ->Iterations(iterations);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerShape("tiny", 5);
    registerShape("base.en", 3);
    registerShape("large-v3-turbo", 2);
    return bench::runWithRatios(argc, argv, bench::RatioReporter("ours", "whisperFull"));
}
