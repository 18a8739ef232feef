/*
 * Turns a client's hello into a greeted session and builds the welcome that describes this host.
 * handleHello ends older sessions of the same client, lists the new one in m_connectedClients, and
 * then sends the welcome, the shortcut deck and the clipboard status in that order. An entry in
 * that list is what marks a session as greeted for the permission notices, which send a fresh
 * makeWelcome.
 */
#include "companion/permissions/PermissionMonitor.h"
#include "companion/server/ClipboardWatch.h"
#include "companion/server/HostName.h"
#include "companion/server/LeftButtonHold.h"
#include "companion/server/PairingCoordinator.h"
#include "companion/server/PeerDisplayName.h"
#include "companion/server/RavuServer.h"
#include "companion/server/SessionTable.h"
#include "companion/voice/engine/DictationEngine.h"
#include "platform/Logging.h"
#include "telemetry/RavuTelemetry.h"

namespace ravu {
namespace {

// The Whisper choice counts only outside appleNeural mode; in that mode the name is fixed whatever
// model is selected.
std::string activeSpeechModelName(DictationEngineMode mode, WhisperModelOption model) {
    if (mode == DictationEngineMode::appleNeural) return "apple-neural-speech";
    return std::string(modelIdentifier(model));
}

}  // namespace

void RavuServer::handleHello(const ClientHello& hello, const Uuid& sessionID, RavuTransportChannel& channel) {
    m_services.telemetry.adoptSharedSupportID(hello.supportID);
    // This comes before the list is copied below: ending a session takes its entry out, and an
    // earlier copy would put it back.
    endEarlierSessionsOf(hello.clientID, sessionID);
    const bool isUSB = channel.isUSB();
    std::vector<ConnectedClientInfo> clients = m_connectedClients;
    // A second hello on the same session replaces its entry instead of adding another.
    std::erase_if(clients, [&](const ConnectedClientInfo& client) { return client.id == sessionID; });
    clients.push_back(
        {sessionID, hello.clientID, hello.deviceName, hello.platform, std::chrono::system_clock::now(), isUSB});
    setConnectedClients(std::move(clients));

    m_services.telemetry.track("mac_client_connected", "network",
                               {{"client_platform", std::string(rawValue(hello.platform))},
                                {"transport", isUSB ? "usb" : "wireless"},
                                {"accessibility_granted", m_permissions.accessibilityGranted()},
                                {"screen_recording_granted", m_permissions.screenRecordingGranted()}});
    // A missing permission does not turn the client away; the welcome below tells it.
    if (!m_permissions.accessibilityGranted()) {
        m_services.telemetry.recordError("mac_permission_missing", "permissions",
                                         "Accessibility permission not yet granted when client connected");
    }

    m_sessions->send(channel, msg::Welcome{makeWelcome()});
    // With no stored deck the client gets revision 0 without tiles, so a deck message follows each
    // welcome sent here.
    m_sessions->send(channel, msg::ShortcutDeckSnapshot{m_shortcutDeck.value_or(ShortcutDeckSnapshot(0, {}))});
    m_sessions->send(channel, msg::ClipboardStatus{m_clipboard->greet()});

    const QString shownName = peerDisplayNameText(hello.deviceName);
    m_sessions->setShownName(sessionID, shownName.toStdString());
    setStatusMessage(QStringLiteral("Connected to ") + shownName + (isUSB ? QStringLiteral(" (USB)") : QString()));
    qCInfo(lcNetwork, "Client connected: %s (%s, %s)", qUtf8Printable(shownName),
           std::string(rawValue(hello.platform)).c_str(), isUSB ? "USB" : "Wi-Fi");
}

// A client that greets on a new connection has left its earlier ones, which may never report their
// end (a phone that dropped off the network sends nothing): they end as on a disconnect, and so
// does a drag the datagrams hold unless another client is left.
void RavuServer::endEarlierSessionsOf(const Uuid& clientID, const Uuid& sessionID) {
    // The IDs are collected first, because ending a session changes m_connectedClients and would
    // upset a loop still walking it.
    std::vector<Uuid> earlier;
    for (const auto& client : m_connectedClients) {
        if (client.clientID == clientID && client.id != sessionID) earlier.push_back(client.id);
    }
    if (earlier.empty()) return;
    for (const Uuid& id : earlier) m_sessions->end(id, SessionTable::EndReason::replaced);
    if (!m_sessions->hasProvenSession(sessionID)) m_leftButton->releaseDatagramDrag();
}

// The values are matched by position, so their order must follow HostWelcome. They are read afresh
// on each call, and engine readiness is that of the dictation mode currently set.
HostWelcome RavuServer::makeWelcome() const {
    return {m_pairing->identity().hostID,
            hostDisplayName(m_options.machineInfoFile),
            m_udpPort,
            m_settings,
            m_dictation.isEngineReady(m_settings.dictationMode),
            activeSpeechModelName(m_settings.dictationMode, m_dictation.selectedModel()),
            m_permissions.accessibilityGranted()};
}

}  // namespace ravu
