#include <algorithm>

#include "companion/permissions/PermissionMonitor.h"
#include "companion/server/RavuServer.h"
#include "companion/server/SessionTable.h"
#include "platform/Logging.h"

namespace ravu {

namespace {

// The cases that post input to the desktop.
bool postsInput(const RavuControlMessage& message) {
    return std::holds_alternative<msg::RailAction>(message) || std::holds_alternative<msg::CustomChord>(message) ||
           std::holds_alternative<msg::KeyEvent>(message) || std::holds_alternative<msg::TypeText>(message) ||
           std::holds_alternative<msg::PointerAbsolute>(message) ||
           std::holds_alternative<msg::TrackpadGesture>(message) || std::holds_alternative<msg::Datagram>(message);
}

}  // namespace

// Input the desktop does not let through is still handed to the injector (its state stays as
// the client meant it), but a greeted sender learns why nothing happens: a welcome carrying the
// permission, once until the permission changes.
void RavuServer::tellInputRefused(const Uuid& sessionID, const RavuControlMessage& message) {
    if (m_permissions.accessibilityGranted() || !postsInput(message) || m_toldInputRefused.contains(sessionID)) return;
    const bool greeted = std::any_of(m_connectedClients.begin(), m_connectedClients.end(),
                                     [&](const ConnectedClientInfo& client) { return client.id == sessionID; });
    const auto channel = m_sessions->channelOf(sessionID);
    if (!greeted || !channel) return;
    m_toldInputRefused.insert(sessionID);
    qCWarning(lcInput, "input from a client is not allowed on this desktop: device control access is missing");
    m_sessions->send(*channel, msg::Welcome{makeWelcome()});
}

// Greeted clients learn at once when the permission comes or goes (the desktop's dialog was
// answered, or the user stopped the sharing), by a welcome that carries it.
void RavuServer::tellInputPermissionChanged() {
    m_toldInputRefused.clear();
    const HostWelcome welcome = makeWelcome();
    for (const ConnectedClientInfo& client : m_connectedClients) {
        if (const auto channel = m_sessions->channelOf(client.id)) m_sessions->send(*channel, msg::Welcome{welcome});
    }
}

}  // namespace ravu
