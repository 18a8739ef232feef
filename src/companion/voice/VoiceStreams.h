#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "companion/network/RavuTransportChannel.h"
#include "companion/voice/VoiceStreamBuffer.h"
#include "core/protocol/RavuControlMessage.h"

namespace ravu {

class DictationEngine;
class MacInputInjector;

// The sessions' dictation streams and the dictated characters not yet submitted with Return,
// kept for the server, which owns this object and hands it every voice message. Main thread.
class VoiceStreams {
public:
    // Seals and sends one message on a session's channel.
    using Sender = std::function<void(RavuTransportChannel&, const RavuControlMessage&)>;

    VoiceStreams(MacInputInjector& injector, DictationEngine& engine, Sender send);

    const std::unordered_map<Uuid, VoiceStreamBuffer>& activeVoiceStreams() const { return m_streams; }
    const std::unordered_map<Uuid, std::int64_t>& unsubmittedCharCounts() const { return m_unsubmitted; }

    // A new stream for the session, replacing the one it had.
    void open(const Uuid& sessionID, const VoiceSessionConfig& config);
    // Drops the session's stream, cancelling its commit task, and hands back the number of
    // dictated characters typed since the last Return (0 when none), forgetting it.
    std::int64_t discard(const Uuid& sessionID);
    // The session pressed Return or Escape: its dictated text is submitted or left alone.
    void forgetUnsubmitted(const Uuid& sessionID);
    // The session ended: its stream and count go; a commit task it started runs out.
    void endSession(const Uuid& sessionID);
    // The server stopped: every stream goes; the counts stay.
    void dropAllStreams();

    // One chunk of 16-bit PCM for the session's stream, opening one when it has none.
    void handleIncomingVoiceChunk(const Bytes& chunk, const Uuid& sessionID,
                                  const std::shared_ptr<RavuTransportChannel>& channel);
    // Ends the session's stream with a final transcription, typing the text.
    void finishVoiceStream(const Uuid& sessionID, const Uuid& voiceSessionID, bool pressReturn,
                           const std::shared_ptr<RavuTransportChannel>& channel);

private:
    MacInputInjector& m_injector;
    DictationEngine& m_engine;
    Sender m_send;
    std::unordered_map<Uuid, VoiceStreamBuffer> m_streams;
    std::unordered_map<Uuid, std::int64_t> m_unsubmitted;
};

}  // namespace ravu
