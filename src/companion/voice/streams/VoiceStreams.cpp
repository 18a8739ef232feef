/*
 * Keeps the open dictation stream of each session and decides when its audio is previewed,
 * committed or given its final pass. Chunks gather in the stream's buffer until a threshold starts
 * a transcription, and finishing moves the stream from m_streams to m_finishing. m_unsubmitted
 * counts what was typed per session since the last Return, across streams. Ending a stream sets
 * its flags and calls off its work, while the caller takes it out of m_streams.
 */
#include "companion/voice/streams/VoiceStreams.h"

#include <QPromise>
#include <algorithm>
#include <cmath>
#include <string>

#include "companion/input/InputInjector.h"
#include "companion/voice/engine/DictationEngine.h"
#include "core/support/LittleEndian.h"
#include "core/support/UnicodeText.h"

namespace ravu {
namespace {

// On a scale where full volume is 1: a steady level of 66 out of 32,768 is just above it, 65 just
// below.
constexpr float kSpeechThreshold = 0.002f;  // RMS of a chunk that is speech
constexpr std::int64_t kImplicitSampleRate = 16'000;
constexpr std::int64_t kReferenceSampleRate = 16'000;  // the rate the byte counts below are for

// Bytes of whole 16-bit samples at `sampleRate` that last as long as `bytes` at 16 kHz.
std::int64_t scaled(std::int64_t bytes, std::int64_t sampleRate) {
    // Halving first and doubling last keeps the result even: 52,000 at 44,100 Hz is 71,662.5
    // samples, cut to 71,662, or 143,324 bytes. A rate of zero or less counts as 1, because limits
    // are worked out before open checks the rate, and a negative one would turn huge as an
    // unsigned size.
    return bytes / 2 * std::max<std::int64_t>(sampleRate, 1) / kReferenceSampleRate * 2;
}

}  // namespace

VoiceStreamLimits VoiceStreamLimits::forSampleRate(std::int64_t sampleRate) {
    const auto bytes = [sampleRate](std::int64_t at16k) { return static_cast<std::size_t>(scaled(at16k, sampleRate)); };
    return {.bufferCap = bytes(12'582'912),
            .pauseCommitBytes = bytes(64'000),
            .pauseCommitSilence = scaled(144'000, sampleRate),
            .lengthCommitBytes = bytes(1'440'000),
            .previewStep = scaled(52'000, sampleRate),
            .finalFloorBytes = bytes(1'600)};
}

VoiceStreams::VoiceStreams(InputInjector& injector, DictationEngine& engine, Sender send, QObject* parent)
    : QObject(parent), m_injector(injector), m_engine(engine), m_send(std::move(send)) {}

// Sets the cancel flags of what still runs; the coroutines then see that this object is gone and
// stop.
VoiceStreams::~VoiceStreams() { dropAllStreams(); }

float VoiceStreams::pcm16RMS(ByteView chunk) {
    // An odd last byte is left out, and a chunk without a whole sample counts as silence.
    const std::size_t count = chunk.size() / 2;
    if (count == 0) return 0;
    float sumOfSquares = 0;  // single precision, as the speech threshold was set with
    for (std::size_t i = 0; i < count; ++i) {
        const float sample =
            static_cast<float>(static_cast<std::int16_t>(readLittleEndian<std::uint16_t>(chunk, 2 * i))) / 32768.0f;
        sumOfSquares += sample * sample;
    }
    return std::sqrt(sumOfSquares / static_cast<float>(count));
}

void VoiceStreams::sendStatus(RavuTransportChannel& channel, VoiceStatusUpdate status) {
    m_send(channel, msg::VoiceStatus{std::move(status)});
}

void VoiceStreams::open(const Uuid& sessionID, const VoiceSessionConfig& config, const Channel& channel) {
    // The old stream is called off first, so a late result of it is not typed into the new one.
    if (const auto found = m_streams.find(sessionID); found != m_streams.end()) endStream(found->second);
    auto stream = std::make_shared<VoiceStreamBuffer>(VoiceStreamBuffer::opened(config));
    if (config.sampleRate < kLowestSampleRate || config.sampleRate > kHighestSampleRate) {
        stream->isFinishing = true;  // takes no audio and no final pass
        // The refused stream stays in the map on purpose: without it, the next chunk would open an
        // implicit 16 kHz stream.
        m_streams.insert_or_assign(sessionID, std::move(stream));
        sendStatus(*channel, {config.sessionID,
                              VoiceStatusUpdate::State::failed,
                              {},
                              {},
                              "Unsupported sample rate: " + std::to_string(config.sampleRate) + " Hz"});
        return;
    }
    m_streams.insert_or_assign(sessionID, std::move(stream));
    sendStatus(*channel, {config.sessionID, VoiceStatusUpdate::State::listening, {}, {}, {}});
}

void VoiceStreams::cancelCommit(VoiceStreamBuffer& stream) {
    if (!stream.inFlightCommitTask) return;
    // The live commit checks this future when it resumes, so its text is held back even if the
    // stream itself goes on, as in endSession.
    stream.inFlightCommitTask->finished.cancel();
    stream.inFlightCommitTask->cancel->store(true);
}

void VoiceStreams::endStream(const Stream& stream) {
    // May be called again for the same stream: the flags are set once more and no finishing entry
    // is found.
    stream->ended = true;
    stream->finalCancel->store(true);
    if (stream->previewCancel) stream->previewCancel->store(true);
    cancelCommit(*stream);
    const auto finishing = std::find_if(m_finishing.begin(), m_finishing.end(),
                                        [&](const FinishingStream& entry) { return entry.stream == stream; });
    if (finishing == m_finishing.end()) return;
    // Copied out because the erase destroys the entry. The stream argument may itself be part of
    // that entry, as from dropAllStreams, so it is not used after the erase.
    const Uuid sessionID = finishing->sessionID;
    const bool sessionEnded = finishing->sessionEnded;
    m_finishing.erase(finishing);
    // A session that ended while its final passes ran keeps its count only until the last one.
    if (sessionEnded && std::none_of(m_finishing.begin(), m_finishing.end(),
                                     [&](const FinishingStream& entry) { return entry.sessionID == sessionID; })) {
        m_unsubmitted.erase(sessionID);
    }
}

void VoiceStreams::sendFinalStatus(const Stream& stream, RavuTransportChannel& channel, VoiceStatusUpdate status) {
    const auto finishing = std::find_if(m_finishing.begin(), m_finishing.end(),
                                        [&](const FinishingStream& entry) { return entry.stream == stream; });
    // Must run before endStream, which removes the entry that tells whether the session is gone.
    if (finishing != m_finishing.end() && finishing->sessionEnded) return;
    sendStatus(channel, std::move(status));
}

std::int64_t VoiceStreams::discard(const Uuid& sessionID) {
    const auto count = m_unsubmitted.find(sessionID);
    // Read before any stream is ended, since endStream may erase this count.
    const std::int64_t typed = count == m_unsubmitted.end() ? 0 : count->second;
    if (const auto found = m_streams.find(sessionID); found != m_streams.end()) {
        endStream(found->second);
        m_streams.erase(found);
    }
    // A final pass told transcribing: it ends with a status, so the client does not wait on.
    for (const FinishingStream& entry : std::vector<FinishingStream>(m_finishing)) {
        if (entry.sessionID != sessionID) continue;
        if (!entry.sessionEnded) {
            sendStatus(*entry.channel, {entry.voiceSessionID, VoiceStatusUpdate::State::failed, {}, {}, "Cancelled"});
        }
        // This removes the entry from m_finishing, which is why the loop walks a copy.
        endStream(entry.stream);
    }
    // A second discard then returns 0, so the same text is not erased twice.
    m_unsubmitted.erase(sessionID);
    return typed;
}

void VoiceStreams::forgetUnsubmitted(const Uuid& sessionID) { m_unsubmitted.erase(sessionID); }

// The final passes of the session go on: their audio is complete, and what they type is what the
// user said. Only their statuses have nowhere to go, and a commit still running is dropped.
void VoiceStreams::endSession(const Uuid& sessionID) {
    if (const auto found = m_streams.find(sessionID); found != m_streams.end()) {
        endStream(found->second);
        m_streams.erase(found);
    }
    bool finishing = false;
    for (FinishingStream& entry : m_finishing) {
        if (entry.sessionID != sessionID) continue;
        entry.sessionEnded = true;
        cancelCommit(*entry.stream);
        finishing = true;
    }
    // A final pass still needs the count for its leading space and for Return; endStream erases it
    // with the last pass.
    if (!finishing) m_unsubmitted.erase(sessionID);
}

void VoiceStreams::dropAllStreams() {
    // endStream leaves m_streams alone, so the loop's iterators stay valid.
    for (const auto& [session, stream] : m_streams) endStream(stream);
    m_streams.clear();
    while (!m_finishing.empty()) endStream(m_finishing.back().stream);
}

std::string VoiceStreams::withLeadingSpace(const Uuid& sessionID, const VoiceStreamBuffer& stream,
                                           const std::string& text) const {
    const auto count = m_unsubmitted.find(sessionID);
    // With "hello" typed before, "world" becomes " world"; the first text after a Return in a new
    // stream gets no space.
    const bool afterEarlierText = !stream.committedText.empty() || (count != m_unsubmitted.end() && count->second != 0);
    return afterEarlierText ? " " + text : text;
}

void VoiceStreams::countTyped(const Uuid& sessionID, const std::string& typed) {
    // The added space counts too: "hello" and " world" make 5 + 6 = 11, the number discard returns
    // for deletion.
    m_unsubmitted[sessionID] += static_cast<std::int64_t>(graphemeCount(typed));
}

void VoiceStreams::handleIncomingVoiceChunk(const Bytes& chunk, const Uuid& sessionID, const Channel& channel) {
    auto found = m_streams.find(sessionID);
    if (found == m_streams.end()) {
        // Audio without a start message opens a stream by itself, with a random ID and without a
        // listening status.
        const VoiceSessionConfig config{Uuid::random(), kImplicitSampleRate, false};
        found =
            m_streams.emplace(sessionID, std::make_shared<VoiceStreamBuffer>(VoiceStreamBuffer::opened(config))).first;
    }
    const Stream stream = found->second;
    // Here this means a refused sample rate, as a stream in its final pass has already left the
    // map.
    if (stream->isFinishing) return;
    const VoiceStreamLimits& limits = stream->limits;
    // A chunk goes in whole or not at all.
    if (stream->pcm.size() + chunk.size() <= limits.bufferCap) stream->pcm.append(chunk);
    // A chunk past the cap still counts for speech and pauses.
    if (pcm16RMS(chunk) > kSpeechThreshold) {
        stream->hasSpeech = true;
        stream->silentDurationBytes = 0;
    } else if (stream->hasSpeech) {
        // Quiet before the first speech is not counted, so it cannot pass for a pause.
        stream->silentDurationBytes += static_cast<std::int64_t>(chunk.size());
    }
    const ControlSettings& settings = m_injector.settings();
    // The audio stays buffered in these cases, and the next chunk asks again.
    if (!m_engine.isEngineReady(settings.dictationMode) || stream->isBusy || !stream->hasSpeech) return;
    const std::size_t buffered = stream->pcm.size();
    // At 16 kHz, half a second of speech (16,000 bytes) and 4.5 s of quiet (144,000) make 160,000
    // buffered bytes, which meets both limits.
    const bool afterPause =
        buffered >= limits.pauseCommitBytes && stream->silentDurationBytes >= limits.pauseCommitSilence;
    if (settings.streamDictationLive && (afterPause || buffered >= limits.lengthCommitBytes)) {
        startLiveCommit(sessionID, stream, settings, channel);
    } else if (static_cast<std::int64_t>(buffered) - stream->lastPreviewByteCount >= limits.previewStep) {
        // Steps count from the last preview: after one at 52,000 bytes the next is due at 104,000.
        startPreview(stream, settings.dictationMode, channel);
    }
}

void VoiceStreams::startLiveCommit(const Uuid& sessionID, const Stream& stream, const ControlSettings& settings,
                                   const Channel& channel) {
    // Empties the buffer, so the counters below start over with it; audio arriving during the
    // commit gathers for the next one.
    PcmAudio audio = stream->pcm.take();
    stream->lastPreviewByteCount = 0;
    stream->hasSpeech = false;
    stream->silentDurationBytes = 0;
    // Lets one preview or commit run at a time; the coroutine clears it when it resumes on a live
    // stream.
    stream->isBusy = true;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    stream->inFlightCommitTask = VoiceCommitTask{done->future(), newTranscriptionCancel()};
    // Coroutines start at once: the task handle is in place before the commit runs.
    runLiveCommit(sessionID, stream, std::move(audio), settings.dictationMode, settings.smartPolishTranscripts, channel,
                  std::move(done));
}

void VoiceStreams::startPreview(const Stream& stream, DictationEngineMode mode, const Channel& channel) {
    stream->lastPreviewByteCount = static_cast<std::int64_t>(stream->pcm.size());
    stream->isBusy = true;
    stream->previewCancel = newTranscriptionCancel();
    // A snapshot leaves the audio in the buffer for the later commit or final pass. The committed
    // text is passed as it stands now, to go in front of the preview.
    runPreview(stream, stream->pcm.snapshot(), mode, stream->committedText, channel);
}

void VoiceStreams::finishVoiceStream(const Uuid& sessionID, const Uuid& voiceSessionID, bool pressReturn,
                                     const Channel& channel) {
    const auto found = m_streams.find(sessionID);
    // A repeated end, or one without an open stream, does nothing and sends no status.
    if (found == m_streams.end() || found->second->isFinishing) return;
    const Stream stream = found->second;
    stream->isFinishing = true;
    // A preview would only hold up the final pass, and its text would come after transcribing.
    if (stream->previewCancel) stream->previewCancel->store(true);
    // Out of the map before anything is awaited: a new start opens a stream this pass cannot touch.
    m_streams.erase(found);
    // Listed before the pass starts, because the coroutine runs at once and endStream looks for
    // this entry.
    m_finishing.push_back({sessionID, stream, voiceSessionID, channel, false});
    // Sent before the pass, so that transcribing reaches the client ahead of completed or failed.
    sendStatus(*channel, {voiceSessionID, VoiceStatusUpdate::State::transcribing, {}, {}, {}});
    runFinalPass(sessionID, stream, voiceSessionID, pressReturn, channel);
}

}  // namespace ravu
