// The transcriptions a stream starts: previews, live commits and the final pass. Each runs on
// the main thread and waits for the engine; when it resumes it acts only on its own stream, and
// only while that stream has not ended.

#include <qcoro/qcorofuture.h>

#include <QPointer>
#include <QPromise>
#include <utility>

#include "companion/input/InputInjector.h"
#include "companion/voice/engine/DictationEngine.h"
#include "companion/voice/streams/VoiceStreams.h"
#include "core/audio/RavuAudioUtilities.h"
#include "core/support/UnicodeText.h"

namespace ravu {
namespace {

// Ends the commit's task handle however the commit ends, so the final pass never waits forever.
struct FinishedOnExit {
    std::shared_ptr<QPromise<void>> promise;
    ~FinishedOnExit() { promise->finish(); }
};

// Audio a failed commit took goes back in front of what came since, as much as the cap allows
// (whole samples, the newest of it), so the final pass still hears it.
void putBack(VoiceStreamBuffer& stream, const PcmAudio& audio) {
    const std::size_t cap = stream.limits.bufferCap;
    const std::size_t room = cap > stream.pcm.size() ? cap - stream.pcm.size() : 0;
    stream.pcm.prepend(audio, room);
    stream.hasSpeech = true;
}

std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

std::string joinedBySpace(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + " " + second;
}

}  // namespace

QCoro::Task<> VoiceStreams::runLiveCommit(Uuid sessionID, Stream stream, PcmAudio audio, DictationEngineMode mode,
                                          bool smartPolish, Channel channel, std::shared_ptr<QPromise<void>> done) {
    const FinishedOnExit finished{done};
    QPointer<VoiceStreams> self(this);
    const TranscriptionCancel cancel = stream->inFlightCommitTask->cancel;
    auto result = co_await m_engine.transcribe(audio, stream->config.sampleRate, mode, smartPolish, cancel);
    if (!self || stream->ended || done->future().isCanceled()) co_return;
    stream->isBusy = false;
    stream->inFlightCommitTask.reset();
    if (!result) {
        putBack(*stream, audio);
        co_return;
    }
    const std::string& text = result.value();
    if (text.empty()) co_return;
    const std::string typed = withLeadingSpace(sessionID, *stream, text);
    m_injector.typeText(typed, false);
    stream->committedText += typed;
    countTyped(sessionID, typed);
    sendStatus(*channel,
               {stream->config.sessionID, VoiceStatusUpdate::State::listening, stream->committedText, text, {}});
}

QCoro::Task<> VoiceStreams::runPreview(Stream stream, PcmAudio audio, DictationEngineMode mode,
                                       std::string committedAtStart, Channel channel) {
    QPointer<VoiceStreams> self(this);
    const TranscriptionCancel cancel = stream->previewCancel;
    auto result = co_await m_engine.transcribe(std::move(audio), stream->config.sampleRate, mode, false, cancel);
    if (!self || stream->ended) co_return;
    if (stream->previewCancel == cancel) stream->previewCancel.reset();
    stream->isBusy = false;
    // After transcribing only the final text counts.
    if (stream->isFinishing) co_return;
    std::string text = result ? result.value() : std::string();
    if (m_injector.settings().smartPolishTranscripts) text = RavuAudioUtilities::smartPolishDeterministic(text);
    if (text.empty()) co_return;
    sendStatus(
        *channel,
        {stream->config.sessionID, VoiceStatusUpdate::State::listening, joinedBySpace(committedAtStart, text), {}, {}});
}

QCoro::Task<> VoiceStreams::runFinalPass(Uuid sessionID, Stream stream, Uuid voiceSessionID, bool pressReturn,
                                         Channel channel) {
    QPointer<VoiceStreams> self(this);
    if (stream->inFlightCommitTask) {
        const QFuture<void> commit = stream->inFlightCommitTask->finished;
        co_await commit;  // its typing and status come first
        if (!self) co_return;
    }
    if (stream->ended) co_return;
    const bool returnAtEnd = pressReturn || stream->config.autoPressReturn;
    std::string text;
    if (stream->pcm.size() >= stream->limits.finalFloorBytes) {
        const ControlSettings settings = m_injector.settings();
        auto result =
            co_await m_engine.transcribe(stream->pcm.take(), stream->config.sampleRate, settings.dictationMode,
                                         settings.smartPolishTranscripts, stream->finalCancel);
        if (!self || stream->ended) co_return;
        if (!result) {
            sendFinalStatus(stream, *channel,
                            {voiceSessionID, VoiceStatusUpdate::State::failed, {}, {}, result.error().description});
            endStream(stream);
            co_return;
        }
        text = result.value();
    }
    if (!text.empty()) {
        typeFinalText(sessionID, *stream, text, returnAtEnd);
    } else if (returnAtEnd) {
        // Return is pressed only when dictation typed something since the last one.
        const auto count = m_unsubmitted.find(sessionID);
        if (!stream->committedText.empty() || (count != m_unsubmitted.end() && count->second > 0)) {
            m_injector.tapKey("return", {});
        }
        m_unsubmitted.erase(sessionID);
    }
    sendFinalStatus(stream, *channel,
                    {voiceSessionID,
                     VoiceStatusUpdate::State::completed,
                     joinedBySpace(stream->committedText, text),
                     nonEmpty(text),
                     {}});
    endStream(stream);
}

void VoiceStreams::typeFinalText(const Uuid& sessionID, const VoiceStreamBuffer& stream, const std::string& text,
                                 bool pressReturn) {
    const std::string typed = withLeadingSpace(sessionID, stream, text);
    m_injector.typeText(typed, pressReturn);
    if (pressReturn) {
        m_unsubmitted.erase(sessionID);
    } else {
        countTyped(sessionID, typed);
    }
}

}  // namespace ravu
