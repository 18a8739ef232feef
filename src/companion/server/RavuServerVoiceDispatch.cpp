#include "companion/server/RavuServer.h"
#include "companion/voice/streams/VoiceStreams.h"
#include "core/support/UnicodeText.h"

namespace ravu {

// The voice cases. In the dictation-shortcut mode the host's own dictation key does the work:
// no stream is opened and no status is sent.
bool RavuServer::dispatchVoice(const RavuControlMessage& message, const Uuid& sessionID,
                               const std::shared_ptr<RavuTransportChannel>& channel) {
    const bool shortcutMode = m_settings.dictationMode == DictationEngineMode::macShortcut;
    const std::string owner = sessionID.toString();
    if (const auto* start = std::get_if<msg::VoiceStart>(&message)) {
        m_injector->wakeDisplayIfNeeded(false);
        if (shortcutMode) {
            pressDictationShortcut(owner);
            return true;
        }
        m_voice->open(sessionID, start->payload, channel);  // sends listening, or failed for a rate it refuses
    } else if (const auto* chunk = std::get_if<msg::VoiceAudioChunk>(&message)) {
        if (!shortcutMode) m_voice->handleIncomingVoiceChunk(chunk->payload, sessionID, channel);
    } else if (const auto* end = std::get_if<msg::VoiceEnd>(&message)) {
        if (shortcutMode) {
            releaseDictationShortcut(owner);
        } else {
            m_voice->finishVoiceStream(sessionID, end->sessionID, false, channel);
        }
    } else if (const auto* endAndSend = std::get_if<msg::VoiceEndAndSend>(&message)) {
        if (shortcutMode) {
            releaseDictationShortcut(owner);
            m_injector->tapKey("return", {});
        } else {
            m_voice->finishVoiceStream(sessionID, endAndSend->sessionID, true, channel);
        }
    } else if (std::holds_alternative<msg::VoiceCancel>(message)) {
        discardVoiceStream(sessionID);
        if (shortcutMode) releaseDictationShortcut(owner);
    } else if (std::holds_alternative<msg::VoiceDiscardLast>(message)) {
        discardVoiceStream(sessionID);
    } else {
        return false;
    }
    return true;
}

void RavuServer::discardVoiceStream(const Uuid& sessionID) {
    const std::int64_t typed = m_voice->discard(sessionID);
    if (typed > 0) m_injector->deleteBackward(typed);
}

void RavuServer::pressDictationShortcut(const std::string& owner) {
    const ControlSettings& settings = m_injector->settings();
    const std::string key = lowercased(settings.dictationShortcutKey);
    if (settings.dictationShortcutBehavior == DictationShortcutBehavior::toggle) {
        m_injector->tapKey(key, settings.dictationShortcutModifiers);
        return;
    }
    m_injector->handleKeyEvent({key, true, settings.dictationShortcutModifiers, false}, "dictate-" + owner);
}

void RavuServer::releaseDictationShortcut(const std::string& owner) {
    const ControlSettings& settings = m_injector->settings();
    if (settings.dictationShortcutBehavior != DictationShortcutBehavior::hold) return;
    const std::string key = lowercased(settings.dictationShortcutKey);
    m_injector->handleKeyEvent({key, false, settings.dictationShortcutModifiers, false}, "dictate-" + owner);
}

}  // namespace ravu
