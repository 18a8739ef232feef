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

// All thresholds count bytes of PCM, whatever the rate; the seconds are for 16 kHz.
constexpr std::size_t kBufferCap = 12'582'912;             // about 393 s
constexpr float kSpeechThreshold = 0.002f;                 // RMS of a chunk that is speech
constexpr std::size_t kPauseCommitBytes = 64'000;          // 2 s of audio ...
constexpr std::int64_t kPauseCommitSilentBytes = 144'000;  // ... ending in 4.5 s of quiet
constexpr std::size_t kLengthCommitBytes = 1'440'000;      // 45 s of speech without a pause
constexpr std::int64_t kPreviewStepBytes = 52'000;         // about 1.6 s of new audio
constexpr std::int64_t kImplicitSampleRate = 16'000;

}  // namespace

VoiceStreams::VoiceStreams(InputInjector& injector, DictationEngine& engine, Sender send, QObject* parent)
    : QObject(parent), m_injector(injector), m_engine(engine), m_send(std::move(send)) {}

VoiceStreams::~VoiceStreams() { dropAllStreams(); }

float VoiceStreams::pcm16RMS(ByteView chunk) {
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
    if (const auto found = m_streams.find(sessionID); found != m_streams.end()) endStream(found->second);
    auto stream = std::make_shared<VoiceStreamBuffer>(VoiceStreamBuffer::opened(config));
    if (config.sampleRate < kLowestSampleRate || config.sampleRate > kHighestSampleRate) {
        stream->isFinishing = true;  // takes no audio and no final pass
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

void VoiceStreams::endStream(const Stream& stream) {
    stream->ended = true;
    if (stream->inFlightCommitTask) stream->inFlightCommitTask->finished.cancel();
    std::erase_if(m_finishing, [&](const auto& entry) { return entry.second == stream; });
}

std::int64_t VoiceStreams::discard(const Uuid& sessionID) {
    const auto count = m_unsubmitted.find(sessionID);
    const std::int64_t typed = count == m_unsubmitted.end() ? 0 : count->second;
    endSession(sessionID);
    return typed;
}

void VoiceStreams::forgetUnsubmitted(const Uuid& sessionID) { m_unsubmitted.erase(sessionID); }

void VoiceStreams::endSession(const Uuid& sessionID) {
    if (const auto found = m_streams.find(sessionID); found != m_streams.end()) {
        endStream(found->second);
        m_streams.erase(found);
    }
    std::vector<Stream> finishing;
    for (const auto& [session, stream] : m_finishing) {
        if (session == sessionID) finishing.push_back(stream);
    }
    for (const Stream& stream : finishing) endStream(stream);
    m_unsubmitted.erase(sessionID);
}

void VoiceStreams::dropAllStreams() {
    for (const auto& [session, stream] : m_streams) endStream(stream);
    m_streams.clear();
    while (!m_finishing.empty()) endStream(m_finishing.back().second);
}

std::string VoiceStreams::withLeadingSpace(const Uuid& sessionID, const VoiceStreamBuffer& stream,
                                           const std::string& text) const {
    const auto count = m_unsubmitted.find(sessionID);
    const bool afterEarlierText = !stream.committedText.empty() || (count != m_unsubmitted.end() && count->second != 0);
    return afterEarlierText ? " " + text : text;
}

void VoiceStreams::countTyped(const Uuid& sessionID, const std::string& typed) {
    m_unsubmitted[sessionID] += static_cast<std::int64_t>(graphemeCount(typed));
}

void VoiceStreams::handleIncomingVoiceChunk(const Bytes& chunk, const Uuid& sessionID, const Channel& channel) {
    auto found = m_streams.find(sessionID);
    if (found == m_streams.end()) {
        const VoiceSessionConfig config{Uuid::random(), kImplicitSampleRate, false};
        found =
            m_streams.emplace(sessionID, std::make_shared<VoiceStreamBuffer>(VoiceStreamBuffer::opened(config))).first;
    }
    const Stream stream = found->second;
    if (stream->isFinishing) return;
    if (stream->pcm.size() + chunk.size() <= kBufferCap)
        stream->pcm.insert(stream->pcm.end(), chunk.begin(), chunk.end());
    // A chunk past the cap still counts for speech and pauses.
    if (pcm16RMS(chunk) > kSpeechThreshold) {
        stream->hasSpeech = true;
        stream->silentDurationBytes = 0;
    } else if (stream->hasSpeech) {
        stream->silentDurationBytes += static_cast<std::int64_t>(chunk.size());
    }
    const ControlSettings& settings = m_injector.settings();
    if (!m_engine.isEngineReady(settings.dictationMode) || stream->isBusy || !stream->hasSpeech) return;
    const std::size_t buffered = stream->pcm.size();
    const bool afterPause = buffered >= kPauseCommitBytes && stream->silentDurationBytes >= kPauseCommitSilentBytes;
    if (settings.streamDictationLive && (afterPause || buffered >= kLengthCommitBytes)) {
        startLiveCommit(sessionID, stream, settings, channel);
    } else if (static_cast<std::int64_t>(buffered) - stream->lastPreviewByteCount >= kPreviewStepBytes) {
        startPreview(stream, settings.dictationMode, channel);
    }
}

void VoiceStreams::startLiveCommit(const Uuid& sessionID, const Stream& stream, const ControlSettings& settings,
                                   const Channel& channel) {
    Bytes audio = std::move(stream->pcm);
    stream->pcm.clear();
    stream->lastPreviewByteCount = 0;
    stream->hasSpeech = false;
    stream->silentDurationBytes = 0;
    stream->isBusy = true;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    stream->inFlightCommitTask = VoiceCommitTask{done->future()};
    // Coroutines start at once: the task handle is in place before the commit runs.
    runLiveCommit(sessionID, stream, std::move(audio), settings.dictationMode, settings.smartPolishTranscripts, channel,
                  std::move(done));
}

void VoiceStreams::startPreview(const Stream& stream, DictationEngineMode mode, const Channel& channel) {
    stream->lastPreviewByteCount = static_cast<std::int64_t>(stream->pcm.size());
    stream->isBusy = true;
    runPreview(stream, stream->pcm, mode, stream->committedText, channel);
}

void VoiceStreams::finishVoiceStream(const Uuid& sessionID, const Uuid& voiceSessionID, bool pressReturn,
                                     const Channel& channel) {
    const auto found = m_streams.find(sessionID);
    if (found == m_streams.end() || found->second->isFinishing) return;
    const Stream stream = found->second;
    stream->isFinishing = true;
    // Out of the map before anything is awaited: a new start opens a stream this pass cannot touch.
    m_streams.erase(found);
    m_finishing.emplace_back(sessionID, stream);
    sendStatus(*channel, {voiceSessionID, VoiceStatusUpdate::State::transcribing, {}, {}, {}});
    runFinalPass(sessionID, stream, voiceSessionID, pressReturn, channel);
}

}  // namespace ravu
