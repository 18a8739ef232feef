// One utterance from PCM to text: conditioning, the choice of recogniser, the two recognisers,
// clean-up and the polish stage's hand-off.

#include <qcoro/qcorofuture.h>

#include <QPointer>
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

std::vector<float> conditioned(const Bytes& pcm16, int sampleRate) {
    const std::vector<float> samples = RavuAudioUtilities::pcm16ToFloatSamples(pcm16);
    return RavuAudioUtilities::trimSilence(samples, sampleRate, kTrimThreshold, kTrimPaddingMillis);
}

}  // namespace

QCoro::Task<platform::Result<std::string>> DictationEngine::transcribe(Bytes pcm16, std::int64_t sampleRate,
                                                                       DictationEngineMode mode, bool smartPolish) {
    QPointer<DictationEngine> self(this);
    if (pcm16.size() < kShortestUtteranceBytes || !RavuAudioUtilities::isUsableSampleRate(sampleRate)) {
        co_return std::string();
    }
    const int rate = static_cast<int>(sampleRate);
    const auto conditioning =
        runOnQueue(m_worker, [pcm16 = std::move(pcm16), rate] { return conditioned(pcm16, rate); });
    std::vector<float> samples = co_await conditioning;
    if (!self) co_return dictationFailure(DictationError::modelUnavailable);
    if (samples.empty() || samples.size() < static_cast<std::size_t>(rate / kShortestSpeechDivisor)) {
        co_return std::string();
    }
    auto recognised = co_await recognise(std::move(samples), rate, mode);
    if (!self) co_return dictationFailure(DictationError::modelUnavailable);
    if (!recognised) co_return recognised.error();
    std::string text = RavuAudioUtilities::cleanTranscript(recognised.value());
    if (text.empty()) co_return std::string();
    if (smartPolish) {
        text = co_await applySmartPolish(std::move(text));
        if (!self) co_return dictationFailure(DictationError::modelUnavailable);
    }
    text = repairedUtf8(text);
    setLastTranscript(text);
    co_return text;
}

QCoro::Task<platform::Result<std::string>> DictationEngine::recognise(std::vector<float> samples, int sampleRate,
                                                                      DictationEngineMode mode) {
    QPointer<DictationEngine> self(this);
    if (mode == DictationEngineMode::appleNeural && systemSpeechAvailable()) {
        auto recognised = co_await transcribeWithSystemSpeechAnalyzer(samples, sampleRate);
        if (!self || recognised) co_return recognised;
        qCCritical(lcDictation, "System speech analyzer failed, falling back to Whisper: %s",
                   recognised.error().description.c_str());
    }
    co_return co_await transcribeWithWhisper(std::move(samples), sampleRate);
}

QCoro::Task<platform::Result<std::string>> DictationEngine::transcribeWithSystemSpeechAnalyzer(
    std::vector<float> samples, int sampleRate) {
    platform::SystemSpeechAnalyzer* analyzer = m_backends.systemSpeech.get();
    const auto recognising =
        runOnQueue(m_worker, [analyzer, samples = std::move(samples), sampleRate, locale = m_backends.currentLocale,
                              folder = m_backends.temporaryFolder] {
            return ravu::transcribeWithSystemSpeechAnalyzer(*analyzer, samples, sampleRate, locale, folder);
        });
    co_return co_await recognising;
}

QCoro::Task<platform::Result<std::string>> DictationEngine::transcribeWithWhisper(std::vector<float> samples,
                                                                                  int sampleRate) {
    QPointer<DictationEngine> self(this);
    auto pipeline = co_await ensureWhisperReady();
    if (!self) co_return dictationFailure(DictationError::modelUnavailable);
    if (!pipeline) co_return pipeline.error();
    const ActiveDictationContext context = m_localLLM->captureContext();
    std::string promptText = recognitionPromptText(context.appName, context.customVocabulary);
    const auto recognising = runOnQueue(m_worker, [pipe = pipeline.value(), samples = std::move(samples), sampleRate,
                                                   promptText = std::move(promptText)] {
        std::vector<int> prompt;
        if (!promptText.empty())
            prompt = recognitionPromptTokens(pipe->encode(" " + promptText), pipe->firstSpecialTokenId());
        return pipe->transcribe(samples, sampleRate, prompt);
    });
    auto segments = co_await recognising;
    if (!segments) co_return segments.error();
    co_return joined(segments.value(), " ");
}

}  // namespace ravu
