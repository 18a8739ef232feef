#include "companion/voice/whisper/WhisperCppPipeline.h"

#include <whisper.h>

#include <algorithm>
#include <exception>
#include <mutex>

#include "companion/voice/whisper/AudioResampler.h"
#include "companion/voice/whisper/WhisperModelFile.h"
#include "core/support/UnicodeText.h"
#include "platform/Logging.h"
#include "platform/processors/UsableProcessors.h"

namespace ravu {
namespace {

constexpr int kModelSampleRate = WHISPER_SAMPLE_RATE;  // 16 kHz
constexpr int kMostThreads = 8;
constexpr std::size_t kSamplesPerEncoderFrame = 2 * WHISPER_HOP_LENGTH;  // two mel hops: 20 ms
constexpr int kAudioContextMargin = 50;                                  // one second

struct ContextDeleter {
    void operator()(whisper_context* context) const { whisper_free(context); }
};
using ContextPtr = std::unique_ptr<whisper_context, ContextDeleter>;

// The last problem whisper.cpp reported on this thread while a model loaded, for the message.
thread_local std::string* t_loadProblem = nullptr;

// whisper.cpp reports through one process-wide hook (shared with ggml); only its problems are
// worth a line.
void forwardLog(ggml_log_level level, const char* text, void*) {
    if (level != GGML_LOG_LEVEL_ERROR && level != GGML_LOG_LEVEL_WARN) return;
    qCWarning(lcDictation, "whisper.cpp: %s", text);
    if (t_loadProblem != nullptr && level == GGML_LOG_LEVEL_ERROR)
        *t_loadProblem = trimmedBy(text, isWhiteSpaceOrNewline);
}

void quietenWhisperLogOnce() {
    static std::once_flag once;
    std::call_once(once, [] { whisper_log_set(forwardLog, nullptr); });
}

int threadCount(int asked) {
    if (asked > 0) return asked;
    return std::min(platform::usableProcessorCount(), kMostThreads);
}

bool aborted(void* flags) {
    const auto* abort = static_cast<const WhisperAbortFlags*>(flags);
    return (abort->shutdown != nullptr && abort->shutdown->load()) || (abort->call != nullptr && abort->call->load());
}

platform::PlatformError recognitionError(std::string text) { return {EIO, std::move(text)}; }

class WhisperCppPipeline final : public WhisperPipeline {
public:
    WhisperCppPipeline(ContextPtr context, WhisperRecognitionSettings settings,
                       std::shared_ptr<std::atomic<bool>> abort)
        : m_context(std::move(context)), m_settings(settings), m_abort(std::move(abort)) {}

    std::vector<int> encode(std::string_view text) override {
        const std::string terminated(text);
        // Never more tokens than bytes: each byte is a token of its own at worst.
        std::vector<whisper_token> tokens(terminated.size() + 1);
        const int count =
            whisper_tokenize(m_context.get(), terminated.c_str(), tokens.data(), static_cast<int>(tokens.size()));
        tokens.resize(static_cast<std::size_t>(std::max(count, 0)));
        return {tokens.begin(), tokens.end()};
    }

    int firstSpecialTokenId() const override { return whisper_token_eot(m_context.get()); }

    platform::Result<std::vector<std::string>> transcribe(std::vector<float> samples, int sampleRate,
                                                          std::span<const int> promptTokens,
                                                          const std::atomic<bool>* cancel) override {
        if (sampleRate != kModelSampleRate) {
            auto resampled = resampleMono(samples, sampleRate, kModelSampleRate);
            if (!resampled) return resampled.error();
            samples = std::move(resampled.value());  // the client's rate is no longer needed
        }
        const WhisperAbortFlags abort{m_abort.get(), cancel};
        whisper_full_params parameters = whisperDecodingParameters(m_settings, promptTokens, &abort);
        if (m_settings.fitAudioContext) {
            parameters.audio_ctx = fittedAudioContext(samples.size(), whisper_model_n_audio_ctx(m_context.get()));
        }
        try {
            const int status =
                whisper_full(m_context.get(), parameters, samples.data(), static_cast<int>(samples.size()));
            if (aborted(parameters.abort_callback_user_data)) return platform::PlatformError{ECANCELED, "Cancelled"};
            if (status != 0)
                return recognitionError("Whisper could not transcribe the audio (" + std::to_string(status) + ").");
        } catch (const std::exception& error) {
            return recognitionError(std::string("Whisper could not transcribe the audio: ") + error.what());
        }
        std::vector<std::string> texts;
        const int segments = whisper_full_n_segments(m_context.get());
        for (int i = 0; i < segments; ++i) texts.emplace_back(whisper_full_get_segment_text(m_context.get(), i));
        return texts;
    }

private:
    ContextPtr m_context;
    WhisperRecognitionSettings m_settings;
    std::shared_ptr<std::atomic<bool>> m_abort;
};

}  // namespace

// The decoding options of a dictation, and what whisper.cpp makes of each:
//
// | option                                   | whisper.cpp                                             |
// |------------------------------------------|---------------------------------------------------------|
// | task: transcription                      | translate = false                                       |
// | language "en", no detection              | language = "en", detect_language = false                |
// | temperature 0, +0.2 on fallback          | temperature = 0, temperature_inc = 0.2                  |
// | 3 temperature fallbacks                  | none: whisper.cpp retries up to temperature 1.0 (5)     |
// | sample length 224 tokens per window      | built in: at most half the text context (448 / 2)       |
// | top-k 5                                  | greedy best_of = 5 candidates when sampling             |
// | prefill the prompt                       | prompt_tokens are always decoded first                  |
// | skip special tokens in the text          | print_special = false; segment texts hold none          |
// | without timestamps, no word timestamps   | no_timestamps = true, token_timestamps = false          |
// | maximum initial timestamp 1.0 s          | max_initial_ts = 1.0                                    |
// | window seek, clip timestamps, clip time  | none: the whole utterance is decoded                    |
// | prompt tokens, no prefix tokens          | prompt_tokens / prompt_n_tokens; no prefix exists       |
// | suppress blank output                    | suppress_blank = true                                   |
// | tokens to suppress: not set              | suppress_regex = null, suppress_nst = false             |
// | compression-ratio threshold 2.2          | entropy_thold = 2.2, its counterpart                    |
// | log-probability threshold -1.0           | logprob_thold = -1.0                                    |
// | first-token log-probability -1.5         | none                                                    |
// | no-speech threshold 0.65                 | no_speech_thold = 0.65                                  |
// | workers, chunking: not set               | n_threads from the settings; no chunking                |
// | verbose output off                       | print_progress, print_realtime, print_timestamps: false |
//
// Each call stands alone (no_context): no earlier utterance's text primes the next.
whisper_full_params whisperDecodingParameters(const WhisperRecognitionSettings& settings,
                                              std::span<const int> promptTokens, const WhisperAbortFlags* abort) {
    whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    p.n_threads = threadCount(settings.threads);
    p.translate = false;
    p.language = "en";
    p.detect_language = false;
    p.no_context = true;
    p.temperature = 0.0f;
    p.temperature_inc = settings.temperatureFallback ? 0.2f : 0.0f;
    p.greedy.best_of = 5;
    p.print_special = false;
    p.no_timestamps = true;
    p.token_timestamps = false;
    p.max_initial_ts = 1.0f;
    p.prompt_tokens = promptTokens.empty() ? nullptr : promptTokens.data();
    p.prompt_n_tokens = static_cast<int>(promptTokens.size());
    p.suppress_blank = true;
    p.suppress_regex = nullptr;
    p.suppress_nst = false;
    p.entropy_thold = 2.2f;
    p.logprob_thold = -1.0f;
    p.no_speech_thold = 0.65f;
    p.print_progress = false;
    p.print_realtime = false;
    p.print_timestamps = false;
    p.abort_callback = aborted;
    p.abort_callback_user_data = const_cast<WhisperAbortFlags*>(abort);
    return p;
}

int fittedAudioContext(std::size_t samples, int modelAudioContext) {
    const auto frames = (samples + kSamplesPerEncoderFrame - 1) / kSamplesPerEncoderFrame + kAudioContextMargin;
    return frames < static_cast<std::size_t>(modelAudioContext) ? static_cast<int>(frames) : 0;
}

WhisperCppLoader::WhisperCppLoader(WhisperRecognitionSettings settings) : m_settings(settings) {
    quietenWhisperLogOnce();
}

// Only a file the check passed reaches whisper.cpp: what it refuses part way it also leaks. What
// can still fail there (memory, reading) is no fault of the file, which stays.
platform::Result<std::shared_ptr<WhisperPipeline>> WhisperCppLoader::load(const std::filesystem::path& modelFile) {
    const std::string name = modelFile.filename().string();
    if (const auto problem = whisperModelFileProblem(modelFile)) return platform::PlatformError{EINVAL, *problem};
    whisper_context_params parameters = whisper_context_default_params();
    parameters.use_gpu = false;
    std::string problem;
    t_loadProblem = &problem;
    ContextPtr context;
    try {
        context.reset(whisper_init_from_file_with_params(modelFile.c_str(), parameters));
    } catch (const std::exception& error) {
        problem = error.what();
    }
    t_loadProblem = nullptr;
    if (!context) {
        if (problem.empty()) problem = "not enough memory?";
        return platform::PlatformError{EIO, "The Whisper model " + name + " could not be loaded: " + problem};
    }
    return std::shared_ptr<WhisperPipeline>(
        std::make_shared<WhisperCppPipeline>(std::move(context), m_settings, m_abort));
}

}  // namespace ravu
