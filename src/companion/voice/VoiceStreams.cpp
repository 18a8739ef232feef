#include "companion/voice/VoiceStreams.h"

#include "companion/voice/DictationEngine.h"

namespace ravu {
namespace {

constexpr std::int64_t kDefaultSampleRate = 16000;

}  // namespace

VoiceStreams::VoiceStreams(MacInputInjector& injector, DictationEngine& engine, Sender send)
    : m_injector(injector), m_engine(engine), m_send(std::move(send)) {}

void VoiceStreams::open(const Uuid& sessionID, const VoiceSessionConfig& config) {
    m_streams.insert_or_assign(sessionID, VoiceStreamBuffer::opened(config));
}

std::int64_t VoiceStreams::discard(const Uuid& sessionID) {
    if (const auto stream = m_streams.find(sessionID); stream != m_streams.end()) {
        if (stream->second.inFlightCommitTask) stream->second.inFlightCommitTask->cancel();
        m_streams.erase(stream);
    }
    const auto count = m_unsubmitted.find(sessionID);
    if (count == m_unsubmitted.end()) return 0;
    const std::int64_t removed = count->second;
    m_unsubmitted.erase(count);
    return removed;
}

void VoiceStreams::forgetUnsubmitted(const Uuid& sessionID) { m_unsubmitted.erase(sessionID); }

void VoiceStreams::endSession(const Uuid& sessionID) {
    m_streams.erase(sessionID);
    m_unsubmitted.erase(sessionID);
}

void VoiceStreams::dropAllStreams() { m_streams.clear(); }

void VoiceStreams::handleIncomingVoiceChunk(const Bytes& chunk, const Uuid& sessionID,
                                            const std::shared_ptr<RavuTransportChannel>& /*channel*/) {
    auto stream = m_streams.find(sessionID);
    if (stream == m_streams.end()) {
        const VoiceSessionConfig config{Uuid::random(), kDefaultSampleRate, false};
        stream = m_streams.emplace(sessionID, VoiceStreamBuffer::opened(config)).first;
    }
    stream->second.pcm.insert(stream->second.pcm.end(), chunk.begin(), chunk.end());
}

void VoiceStreams::finishVoiceStream(const Uuid& sessionID, const Uuid& voiceSessionID, bool /*pressReturn*/,
                                     const std::shared_ptr<RavuTransportChannel>& channel) {
    const auto stream = m_streams.find(sessionID);
    if (stream == m_streams.end() || stream->second.isFinishing) return;
    stream->second.isFinishing = true;
    m_send(*channel, msg::VoiceStatus{{voiceSessionID, VoiceStatusUpdate::State::transcribing, {}, {}, {}}});
    // No transcriber is built in yet: the final pass can only fail.
    m_streams.erase(stream);
    const WhisperLoadState state = m_engine.loadState();
    std::optional<std::string> reason;
    if (state.kind == WhisperLoadState::Kind::failed) reason = state.text;
    m_send(*channel, msg::VoiceStatus{{voiceSessionID, VoiceStatusUpdate::State::failed, {}, {}, reason}});
}

}  // namespace ravu
