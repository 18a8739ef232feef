// One utterance from PCM to text: conditioning, the choice of recogniser, the two recognisers,
// clean-up and the polish stage's hand-off.

#include <qcoro/qcorofuture.h>

#include <QPointer>
#include <cerrno>
#include <optional>
#include <utility>

#include "companion/voice/engine/DictationEngine.h"
#include "companion/voice/engine/DictationError.h"
#include "companion/voice/engine/QueueFuture.h"
#include "companion/voice/engine/SystemSpeechPath.h"
#include "companion/voice/whisper/WhisperRecognitionPrompt.h"
#include "core/audio/RavuAudioUtilities.h"
#include "core/support/JoinedText.h"
#include "core/support/UnicodeText.h"
#include "platform/Logging.h"

namespace ravu {
namespace {

// 50 ms at 16 kHz: the shortest utterance that is looked at.
constexpr std::size_t kShortestUtteranceBytes = 1600;
constexpr float kTrimThreshold = 0.0018f;
constexpr int kTrimPaddingMillis = 300;
// Less than a seventh of a second of speech after trimming is not worth recognising.
constexpr int kShortestSpeechDivisor = 7;

std::vector<float> conditioned(const PcmAudio& pcm16, int sampleRate) {
    const std::vector<float> samples = pcm16.floatSamples();
    return RavuAudioUtilities::trimSilence(samples, sampleRate, kTrimThreshold, kTrimPaddingMillis);
}

// A null flag is allowed and means that the utterance cannot be cancelled.
bool isCancelled(const DictationEngine::Cancel& cancel) { return cancel && cancel->load(); }

// Cancellation is reported as an error, which keeps it apart from the empty text that stands for
// an utterance without usable speech.
platform::PlatformError cancelled() { return {ECANCELED, "Cancelled"}; }

}  // namespace

// Runs on the engine's thread and hands the heavy steps to the worker. Because the engine may be
// destroyed during any wait, `self` is checked after each co_await before a member is touched
// again. Success with an empty string means there was nothing to transcribe; errors are left for
// cancellation, a missing engine and failed recognition.
QCoro::Task<platform::Result<std::string>> DictationEngine::transcribe(PcmAudio pcm16, std::int64_t sampleRate,
                                                                       DictationEngineMode mode, bool smartPolish,
                                                                       Cancel cancel) {
    QPointer<DictationEngine> self(this);
    // The size is compared in bytes whatever the rate: 1600 bytes are 800 samples, which last 50
    // ms at 16 kHz but only about 17 ms at 48 kHz.
    if (pcm16.size() < kShortestUtteranceBytes || !RavuAudioUtilities::isUsableSampleRate(sampleRate)) {
        co_return std::string();
    }
    const int rate = static_cast<int>(sampleRate);
    // The job holds the audio only until it is conditioned.
    const auto conditioning = runOnQueue(m_worker, [pcm16 = std::move(pcm16), rate, cancel]() mutable {
        const PcmAudio audio = std::move(pcm16);
        // An absent value means cancelled, whereas an empty vector means that trimming left no
        // sound. The two lead to different results below.
        return isCancelled(cancel) ? std::nullopt : std::optional(conditioned(audio, rate));
    });
    std::optional<std::vector<float>> samples = co_await conditioning;
    if (!self) co_return dictationFailure(DictationError::modelUnavailable);
    if (!samples) co_return cancelled();
    // At 16 kHz the integer division gives 2285, so 2284 samples end here with an empty text and
    // 2285 go on to the recogniser.
    if (samples->empty() || samples->size() < static_cast<std::size_t>(rate / kShortestSpeechDivisor)) {
        co_return std::string();
    }
    auto recognised = co_await recognise(std::move(*samples), rate, mode, cancel);
    if (!self) co_return dictationFailure(DictationError::modelUnavailable);
    if (!recognised) co_return recognised.error();
    std::string text = RavuAudioUtilities::cleanTranscript(recognised.value());
    // Returning here skips the polish and also leaves the last transcript as it was.
    if (text.empty()) co_return std::string();
    if (smartPolish) {
        text = co_await applySmartPolish(std::move(text));
        if (!self) co_return dictationFailure(DictationError::modelUnavailable);
    }
    // The repair comes after the polish so that it also covers text a language model produced.
    text = repairedUtf8(text);
    setLastTranscript(text);
    co_return text;
}

// Picks the recogniser. The system analyzer is used only when the mode asks for it and the system
// has one; its failure leads to Whisper instead of ending the utterance.
QCoro::Task<platform::Result<std::string>> DictationEngine::recognise(std::vector<float> samples, int sampleRate,
                                                                      DictationEngineMode mode, Cancel cancel) {
    QPointer<DictationEngine> self(this);
    if (mode == DictationEngineMode::appleNeural && systemSpeechAvailable()) {
        // The samples are passed as a copy here, since the Whisper fallback below still needs
        // them.
        auto recognised = co_await transcribeWithSystemSpeechAnalyzer(samples, sampleRate, cancel);
        // Success is final even when the text is empty. A cancelled utterance must not start a
        // second recogniser, and without the engine there is none to start; the caller checks for
        // that case itself.
        if (!self || recognised || isCancelled(cancel)) co_return recognised;
        qCCritical(lcDictation, "System speech analyzer failed, falling back to Whisper: %s",
                   recognised.error().description.c_str());
    }
    co_return co_await transcribeWithWhisper(std::move(samples), sampleRate, cancel);
}

QCoro::Task<platform::Result<std::string>> DictationEngine::transcribeWithSystemSpeechAnalyzer(
    std::vector<float> samples, int sampleRate, Cancel cancel) {
    platform::SystemSpeechAnalyzer* analyzer = m_backends.systemSpeech.get();
    const auto recognising =
        runOnQueue(m_worker,
                   [analyzer, samples = std::move(samples), sampleRate, locale = m_backends.currentLocale,
                    folder = m_backends.temporaryFolder, cancel]() -> platform::Result<std::string> {
                       // The job may have waited behind others in the queue, so the flag is read
                       // again when it starts. The analyzer is not given the flag, so a later
                       // cancellation does not reach it from here.
                       if (isCancelled(cancel)) return cancelled();
                       // The qualified name is needed: inside this member function the plain name
                       // would find the member, not the free function that does the work.
                       return ravu::transcribeWithSystemSpeechAnalyzer(*analyzer, samples, sampleRate, locale, folder);
                   });
    co_return co_await recognising;
}

QCoro::Task<platform::Result<std::string>> DictationEngine::transcribeWithWhisper(std::vector<float> samples,
                                                                                  int sampleRate, Cancel cancel) {
    QPointer<DictationEngine> self(this);
    // This may wait for a load to finish, but it returns an error at once while the model is still
    // downloading.
    auto pipeline = co_await ensureWhisperReady();
    if (!self) co_return dictationFailure(DictationError::modelUnavailable);
    if (!pipeline) co_return pipeline.error();
    // Captured after the wait for the model, so the prompt reflects the application and vocabulary
    // at the time of recognition, not those from when the utterance arrived.
    const ActiveDictationContext context = m_localLLM->captureContext();
    std::string promptText = recognitionPromptText(context.appName, context.customVocabulary);
    const auto recognising = runOnQueue(
        m_worker,
        [pipe = pipeline.value(), samples = std::move(samples), sampleRate, promptText = std::move(promptText),
         cancel]() mutable -> platform::Result<std::vector<std::string>> {
            if (isCancelled(cancel)) return cancelled();
            std::vector<int> prompt;
            // Without prompt text the token list stays empty. The leading space matters because
            // Whisper's tokenizer encodes a word after a space differently from one at the very
            // start of a text.
            if (!promptText.empty())
                prompt = recognitionPromptTokens(pipe->encode(" " + promptText), pipe->firstSpecialTokenId());
            // The pipeline gets a plain pointer to the flag, possibly null. The job's own copy of
            // `cancel` keeps the flag alive for the length of the call.
            return pipe->transcribe(std::move(samples), sampleRate, prompt, cancel.get());
        });
    auto segments = co_await recognising;
    if (!segments) co_return segments.error();
    // Segments are joined as they come; the clean-up of the text is left to `transcribe`.
    co_return joined(segments.value(), " ");
}

}  // namespace ravu
