/*
 * Routes a session's voice messages to the dictation shortcut or to the dictation streams. The
 * engine mode is read afresh for each message, so a change of engine takes effect at the next one,
 * even in the middle of talking. Both routes share discard, which erases typed text through the
 * injector.
 */
#include "companion/voice/streams/VoiceDispatch.h"

#include "companion/input/InputInjector.h"

namespace ravu {

VoiceDispatch::VoiceDispatch(InputInjector& injector, DictationEngine& engine, VoiceStreams::Sender send)
    : m_injector(injector), m_streams(injector, engine, std::move(send)), m_shortcut(injector) {}

bool VoiceDispatch::handle(const RavuControlMessage& message, const Uuid& sessionID, const Channel& channel) {
    if (m_injector.settings().dictationMode == DictationEngineMode::macShortcut) {
        return handleShortcut(message, sessionID);
    }
    // The key may have gone down before the engine was changed: the end of talking still lets go.
    if (std::holds_alternative<msg::VoiceEnd>(message) || std::holds_alternative<msg::VoiceEndAndSend>(message) ||
        std::holds_alternative<msg::VoiceCancel>(message)) {
        m_shortcut.release(sessionID);
    }
    return handleStream(message, sessionID, channel);
}

// The host's dictation listens for itself: the audio is not needed.
bool VoiceDispatch::handleShortcut(const RavuControlMessage& message, const Uuid& sessionID) {
    if (std::holds_alternative<msg::VoiceStart>(message)) {
        m_injector.wakeDisplayIfNeeded(false);
        m_shortcut.press(sessionID);
    } else if (std::holds_alternative<msg::VoiceEnd>(message)) {
        m_shortcut.release(sessionID);
    } else if (std::holds_alternative<msg::VoiceEndAndSend>(message)) {
        m_shortcut.release(sessionID);
        // Comes after the release, so that Return is not pressed while the dictation key is still
        // held.
        m_injector.tapKey("return", {});
    } else if (std::holds_alternative<msg::VoiceCancel>(message)) {
        // Text can still be counted here from a stream that ran before the engine was changed.
        discard(sessionID);
        m_shortcut.release(sessionID);
    } else if (std::holds_alternative<msg::VoiceDiscardLast>(message)) {
        discard(sessionID);
    } else {
        // An audio chunk is claimed as handled but dropped; a message of another kind is left to
        // the caller.
        return std::holds_alternative<msg::VoiceAudioChunk>(message);
    }
    return true;
}

bool VoiceDispatch::handleStream(const RavuControlMessage& message, const Uuid& sessionID, const Channel& channel) {
    if (const auto* start = std::get_if<msg::VoiceStart>(&message)) {
        m_injector.wakeDisplayIfNeeded(false);
        m_streams.open(sessionID, start->payload, channel);  // sends listening, or failed for a rate it refuses
    } else if (const auto* chunk = std::get_if<msg::VoiceAudioChunk>(&message)) {
        m_streams.handleIncomingVoiceChunk(chunk->payload, sessionID, channel);
    } else if (const auto* end = std::get_if<msg::VoiceEnd>(&message)) {
        // The first ID finds the stream, the message's own one goes into the statuses, and the
        // flag asks for Return after the text.
        m_streams.finishVoiceStream(sessionID, end->sessionID, false, channel);
    } else if (const auto* endAndSend = std::get_if<msg::VoiceEndAndSend>(&message)) {
        m_streams.finishVoiceStream(sessionID, endAndSend->sessionID, true, channel);
    } else if (std::holds_alternative<msg::VoiceCancel>(message) ||
               std::holds_alternative<msg::VoiceDiscardLast>(message)) {
        discard(sessionID);
    } else {
        return false;
    }
    return true;
}

void VoiceDispatch::discard(const Uuid& sessionID) {
    const std::int64_t typed = m_streams.discard(sessionID);
    // The count is in graphemes, the leading spaces included, and it is zero when nothing was
    // typed since the last Return.
    if (typed > 0) m_injector.deleteBackward(typed);
}

void VoiceDispatch::endSession(const Uuid& sessionID) {
    // Its count of typed text is not turned into deletions here, unlike in discard.
    m_streams.endSession(sessionID);
    m_shortcut.release(sessionID);
}

}  // namespace ravu
