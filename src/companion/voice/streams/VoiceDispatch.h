#pragma once

#include <memory>

#include "companion/network/RavuTransportChannel.h"
#include "companion/voice/shortcut/DictationShortcut.h"
#include "companion/voice/streams/VoiceStreams.h"
#include "core/protocol/RavuControlMessage.h"

namespace ravu {

class DictationEngine;
class InputInjector;

// What a session's voice messages do. In the hot-key engine mode they press and let go of the
// host's own dictation key: no stream is opened and no status is sent. Otherwise they feed and
// finish the session's dictation stream. Cancelling a stream also erases what the session
// dictated since its last Return. Main thread.
class VoiceDispatch {
public:
    using Channel = std::shared_ptr<RavuTransportChannel>;

    VoiceDispatch(InputInjector& injector, DictationEngine& engine, VoiceStreams::Sender send);

    // False, doing nothing, for a message that is not a voice case.
    bool handle(const RavuControlMessage& message, const Uuid& sessionID, const Channel& channel);
    // The session pressed Return or Escape: its dictated text is submitted or left alone.
    void forgetUnsubmitted(const Uuid& sessionID) { m_streams.forgetUnsubmitted(sessionID); }
    // The session ended: its stream goes without erasing anything, and its dictation key goes up.
    void endSession(const Uuid& sessionID);
    // The server stopped: every stream goes; the counts stay.
    void dropAllStreams() { m_streams.dropAllStreams(); }

    // The sessions' dictation streams and their counts of dictated characters, for inspection.
    const VoiceStreams& streams() const { return m_streams; }

private:
    bool handleShortcut(const RavuControlMessage& message, const Uuid& sessionID);
    bool handleStream(const RavuControlMessage& message, const Uuid& sessionID, const Channel& channel);
    void discard(const Uuid& sessionID);

    InputInjector& m_injector;
    VoiceStreams m_streams;
    DictationShortcut m_shortcut;
};

}  // namespace ravu
