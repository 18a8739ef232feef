/*
 * Routes each control message of a client session to the part of the host that acts on it, and
 * undoes what a session left behind once it ends. dispatch asks the voice side first, then picks a
 * handler by the type the message variant holds; what it does not match goes on to dispatchInput,
 * which drives the injector. The string form of the session ID names the owner of held input, so
 * dispatch and sessionEnded must build it the same way. Settings, the shortcut deck and the client
 * list are server state shared with the greeting, and a change to the deck is also passed on to
 * the other sessions.
 */
#include "companion/input/TrackpadDefaults.h"
#include "companion/server/ClipboardWatch.h"
#include "companion/server/LeftButtonHold.h"
#include "companion/server/PairingCoordinator.h"
#include "companion/server/RavuServer.h"
#include "companion/server/SessionTable.h"
#include "companion/voice/streams/VoiceDispatch.h"
#include "core/protocol/RavuProtocolError.h"
#include "platform/Logging.h"

namespace ravu {

// Input cases that wake the display first (at most once per 1.5 s).
void RavuServer::dispatchInput(const RavuControlMessage& message, const std::string& owner) {
    if (const auto* rail = std::get_if<msg::RailAction>(&message)) {
        m_injector->wakeDisplayIfNeeded(false);
        m_injector->performRailAction(rail->payload, owner);
    } else if (const auto* chord = std::get_if<msg::CustomChord>(&message)) {
        m_injector->wakeDisplayIfNeeded(false);
        m_injector->performCustomChord(chord->payload);
    } else if (const auto* key = std::get_if<msg::KeyEvent>(&message)) {
        m_injector->wakeDisplayIfNeeded(false);
        m_injector->handleKeyEvent(key->payload, owner);
    } else if (const auto* text = std::get_if<msg::TypeText>(&message)) {
        m_injector->wakeDisplayIfNeeded(false);
        m_injector->typeText(text->payload, false);
    } else if (const auto* pointer = std::get_if<msg::PointerAbsolute>(&message)) {
        m_injector->wakeDisplayIfNeeded(false);
        m_injector->performAbsolutePointer(pointer->payload);
    } else if (const auto* gesture = std::get_if<msg::TrackpadGesture>(&message)) {
        // Gestures, like the datagrams below, reach the injector without a wake call from here.
        m_injector->performTrackpadGesture(gesture->payload);
    } else if (std::holds_alternative<msg::WakeDisplay>(message)) {
        // An explicit request passes true, where the input cases above pass false.
        m_injector->wakeDisplayIfNeeded(true);
    } else if (std::holds_alternative<msg::ReleaseAll>(message)) {
        m_injector->releaseOwner(owner);
    } else if (const auto* datagram = std::get_if<msg::Datagram>(&message)) {
        handleDatagramMessage(datagram->payload);
    }
}

// Each case goes to the collaborator that owns it; what is left is input for the injector.
void RavuServer::dispatch(const RavuControlMessage& message, const Uuid& sessionID,
                          const std::shared_ptr<RavuTransportChannel>& channel) {
    // A message the voice side takes ends here: it reaches neither the refusal notice nor the
    // injector.
    if (m_voice->handle(message, sessionID, channel)) return;
    // This only informs the client and returns nothing, so the message is routed below whatever it
    // finds.
    tellInputRefused(sessionID, message);
    const std::string owner = sessionID.toString();
    if (const auto* hello = std::get_if<msg::Hello>(&message)) {
        handleHello(hello->payload, sessionID, *channel);
    } else if (const auto* rail = std::get_if<msg::RailAction>(&message)) {
        // Escape and return drop the session's unsubmitted voice text before the key itself is
        // performed; other rail actions leave it alone.
        if (rail->payload == RailAction::escape || rail->payload == RailAction::returnKey) {
            m_voice->forgetUnsubmitted(sessionID);
        }
        dispatchInput(message, owner);
    } else if (const auto* update = std::get_if<msg::UpdateSettings>(&message)) {
        handleUpdateSettings(update->payload);
    } else if (const auto* deck = std::get_if<msg::UpdateShortcutDeck>(&message)) {
        handleShortcutDeck(deck->payload, sessionID);
    } else if (const auto* screen = std::get_if<msg::ScreenStart>(&message)) {
        m_screenRelay->startOrUpdate(screen->payload, sessionID);
    } else if (std::holds_alternative<msg::ScreenStop>(message)) {
        // Only the session the relay serves can stop it: a stop from session A while B is the
        // subscriber does nothing.
        if (m_screenRelay->subscriberID() == sessionID) m_screenRelay->stop();
    } else if (std::holds_alternative<msg::SyncMacTrackpadPrefs>(message)) {
        syncMacTrackpadPrefs();
    } else {
        // Input, or a case only the host sends, which is ignored.
        dispatchInput(message, owner);
    }
}

// Decoding throws on bytes that are no datagram, and the catch keeps one bad message from reaching
// the caller as an exception. Other exception types still pass through.
void RavuServer::handleDatagramMessage(const Bytes& bytes) {
    try {
        // A ping that comes this way is not answered: only the UDP path answers pings.
        m_injector->handleDatagram(RavuDatagram::decode(bytes));
    } catch (const RavuProtocolError&) {
        // Not a datagram: dropped.
    }
}

void RavuServer::handleUpdateSettings(const ControlSettings& settings) {
    // Any mode but systemDefault keeps the machine awake, so choosing systemDefault is also how a
    // client lifts it.
    setKeepMacAwake(settings.macPowerMode != PowerMode::systemDefault);
    setSettings(settings);
}

void RavuServer::syncMacTrackpadPrefs() {
    // The changes are made on a copy and handed over in one piece, so setSettings gets the
    // finished values while m_settings still holds the old ones.
    ControlSettings copy = m_settings;
    copy.matchMacTrackpadPrefs = true;
    TrackpadDefaults::applySystemDefaults(copy, m_services.injector.systemPreferences);
    setSettings(copy);
}

void RavuServer::handleShortcutDeck(const ShortcutDeckSnapshot& deck, const Uuid& sessionID) {
    // An empty deck is ignored, so a client cannot clear the stored one this way.
    if (deck.tiles.empty()) return;
    // Only a higher revision wins: with revision 5 stored, 4 and a repeated 5 are dropped and 6 is
    // taken. With nothing stored, a deck with tiles is taken at whatever revision it has.
    if (m_shortcutDeck && m_shortcutDeck->revision >= deck.revision) return;
    m_shortcutDeck = deck;
    Q_EMIT shortcutDeckChanged();
    saveShortcutDeck(deck);
    m_sessions->broadcastExcluding(sessionID, msg::ShortcutDeckSnapshot{deck});
    qCInfo(lcNetwork, "Synced %ld shortcuts (rev %lld) across connected devices", static_cast<long>(deck.tiles.size()),
           static_cast<long long>(deck.revision));
}

// The session has left the table, its channel cancelled: what it held and watched goes with it.
void RavuServer::sessionEnded(const Uuid& sessionID, bool awaitedPairing) {
    if (awaitedPairing) m_pairing->requesterLeft();
    if (m_screenRelay->subscriberID() == sessionID) m_screenRelay->stop();
    m_toldInputRefused.erase(sessionID);

    // A session that never greeted has no entry, and the list then goes back unchanged.
    std::vector<ConnectedClientInfo> clients = m_connectedClients;
    std::erase_if(clients, [&](const ConnectedClientInfo& client) { return client.id == sessionID; });
    setConnectedClients(std::move(clients));

    m_injector->releaseOwner(sessionID.toString());
    m_voice->endSession(sessionID);  // its stream, and its dictation key
    m_leftButton->sessionEnded(sessionID);
    // Datagrams arrive without a session ID, so a drag they started cannot be traced to the
    // session that ended. It is let go only when no proven session remains that could still be
    // holding it.
    if (!m_sessions->hasProvenSession()) m_leftButton->releaseDatagramDrag();

    // This reads the list stored above, so it must stay after setConnectedClients. The idle text
    // is set only while the server runs, which leaves the status of a stopped one alone.
    if (m_connectedClients.empty()) {
        m_clipboard->stop();
        if (m_isRunning) setStatusMessage(idleStatus());
    }
}

}  // namespace ravu
