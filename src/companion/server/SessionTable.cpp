#include "companion/server/SessionTable.h"

#include <algorithm>

#include "companion/input/InputClock.h"
#include "companion/server/PeerEventLimiter.h"
#include "platform/Logging.h"
#include "platform/MainThreadRelay.h"

namespace ravu {

using namespace std::chrono_literals;

SessionTable::SessionTable(Limits limits, Links links, Hooks hooks)
    : m_limits(limits),
      m_links(std::move(links)),
      m_hooks(std::move(hooks)),
      m_mainThread(std::make_shared<MainThreadRelay>(this)),
      m_rejectedFrameReports(
          std::make_unique<PeerEventLimiter>(1s, [clock = &m_links.clock] { return clock->monotonicNow(); })) {}

// Completions still on their way from other threads find nobody from here on.
SessionTable::~SessionTable() { m_mainThread->detach(); }

Uuid SessionTable::open(Channel channel, std::string peer) {
    const Uuid sessionID = Uuid::random();
    const Channel reading = channel;
    m_sessions.emplace(
        sessionID,
        Session{std::move(channel), std::move(peer), m_nextSequence++, m_links.clock.monotonicNow(), false, {}});
    m_links.clock.callAfter(m_limits.unprovenTimeout, this, [this, sessionID] { closeIfStillUnproven(sessionID); });
    receiveNextFrame(sessionID, reading);
    return sessionID;
}

bool SessionTable::isExempt(const Uuid& sessionID, const Session& session) const {
    return session.proven || m_awaitingPairing == sessionID;
}

// Connections that prove nothing cost a descriptor each: only so many may wait at once, and
// none for long. A client that connects sends its first frame at once, so one that has sent
// nothing gives way first; a frame that is arriving is let in.
bool SessionTable::makeRoomForUnproven() {
    std::size_t unproven = 0;
    for (const auto& [id, session] : m_sessions) unproven += isExempt(id, session) ? 0 : 1;
    while (unproven >= m_limits.maxUnproven) {
        const auto givingWay = sessionToGiveWay();
        if (!givingWay) {
            waitForRoom();
            return false;
        }
        end(*givingWay, EndReason::replaced);
        --unproven;
    }
    return true;
}

std::optional<Uuid> SessionTable::sessionToGiveWay() const {
    std::vector<std::pair<std::uint64_t, const Uuid*>> unproven;
    for (const auto& [id, session] : m_sessions) {
        if (!isExempt(id, session)) unproven.emplace_back(session.sequence, &id);
    }
    std::sort(unproven.begin(), unproven.end());
    // The socket is asked for each one in turn: usually the oldest has sent nothing.
    for (const auto& [sequence, id] : unproven) {
        if (!m_sessions.at(*id).channel->hasReceivedBytes()) return *id;
    }
    const auto now = m_links.clock.monotonicNow();
    for (const auto& [sequence, id] : unproven) {
        if (now - m_sessions.at(*id).openedAt >= kFirstFrameGrace) return *id;
    }
    return std::nullopt;
}

// Room comes when an unproven session proves the key, ends or starts to await pairing, or when
// the oldest one's first frame has had its time.
void SessionTable::waitForRoom() {
    if (m_roomWanted) return;
    m_roomWanted = true;
    std::chrono::nanoseconds oldest = m_links.clock.monotonicNow();
    for (const auto& [id, session] : m_sessions) {
        if (!isExempt(id, session)) oldest = std::min(oldest, session.openedAt);
    }
    const auto due = oldest + kFirstFrameGrace - m_links.clock.monotonicNow();
    m_links.clock.callAfter(std::chrono::duration_cast<std::chrono::microseconds>(due), this, [this] { offerRoom(); });
}

// Tells whoever makeRoomForUnproven() turned away to ask again.
void SessionTable::offerRoom() {
    if (!std::exchange(m_roomWanted, false)) return;
    QMetaObject::invokeMethod(
        this, [this] { m_hooks.roomForUnproven(); }, Qt::QueuedConnection);
}

void SessionTable::closeIfStillUnproven(const Uuid& sessionID) {
    const Session* session = find(sessionID);
    if (session == nullptr || isExempt(sessionID, *session)) return;
    end(sessionID, EndReason::timeout);
}

const SessionTable::Session* SessionTable::find(const Uuid& sessionID) const {
    const auto found = m_sessions.find(sessionID);
    return found == m_sessions.end() ? nullptr : &found->second;
}

bool SessionTable::hasProvenSession(const std::optional<Uuid>& besides) const {
    return std::any_of(m_sessions.begin(), m_sessions.end(),
                       [&](const auto& entry) { return entry.second.proven && entry.first != besides; });
}

SessionTable::Channel SessionTable::channelOf(const Uuid& sessionID) const {
    const Session* session = find(sessionID);
    return session != nullptr ? session->channel : nullptr;
}

std::string_view SessionTable::endReasonText(EndReason reason) {
    switch (reason) {
        case EndReason::peerClosed:
            return "peer closed";
        case EndReason::badFrame:
            return "bad frame";
        case EndReason::timeout:
            return "timeout";
        case EndReason::replaced:
            return "replaced";
        case EndReason::pairingAnswered:
            return "pairing answered";
        case EndReason::secretReset:
            return "secret reset";
        case EndReason::stop:
            return "stop";
    }
    return {};
}

// A client's end is news; a connection that never proved the key (a pairing request, a port
// scan) is told only at the debug level, so that churn cannot flood the log.
void SessionTable::logEnd(const Session& session, EndReason reason) {
    const std::string_view why = endReasonText(reason);
    if (!session.proven) {
        qCDebug(lcNetwork, "Unproven connection from %s closed (%.*s)", session.peer.c_str(),
                static_cast<int>(why.size()), why.data());
        return;
    }
    const std::string& who = session.shownName.empty() ? session.peer : session.shownName;
    qCInfo(lcNetwork, "Client disconnected: %s (%.*s)", who.c_str(), static_cast<int>(why.size()), why.data());
}

void SessionTable::setShownName(const Uuid& sessionID, std::string shownName) {
    if (const auto found = m_sessions.find(sessionID); found != m_sessions.end()) {
        found->second.shownName = std::move(shownName);
    }
}

void SessionTable::end(const Uuid& sessionID, EndReason reason) {
    const auto found = m_sessions.find(sessionID);
    if (found == m_sessions.end()) return;
    logEnd(found->second, reason);
    const Channel channel = std::move(found->second.channel);
    m_sessions.erase(found);
    const bool awaitedPairing = m_awaitingPairing == sessionID;
    if (awaitedPairing) m_awaitingPairing.reset();
    channel->cancel();
    offerRoom();
    m_hooks.ended(sessionID, awaitedPairing);
}

void SessionTable::endAll(EndReason reason) {
    std::vector<Uuid> sessions;
    sessions.reserve(m_sessions.size());
    for (const auto& entry : m_sessions) sessions.push_back(entry.first);
    for (const auto& sessionID : sessions) end(sessionID, reason);
}

void SessionTable::awaitPairing(const Uuid& sessionID) {
    const Channel channel = channelOf(sessionID);
    if (!channel) return;
    m_awaitingPairing = sessionID;
    offerRoom();
    watchUntilClosed(sessionID, channel);
}

Bytes SessionTable::seal(const RavuControlMessage& message) const {
    return RavuFrameCodec::encode(message, m_links.key());
}

// A message without a JSON form (text that is not UTF-8), or too large for one frame: that frame
// is skipped, and the client waits in vain for it, so the log says so.
void SessionTable::send(RavuTransportChannel& channel, const RavuControlMessage& message) {
    try {
        channel.send(seal(message));
    } catch (const std::exception& error) {
        if (m_unsendableCases.insert(caseName(message)).second) {
            qCWarning(lcNetwork, "Could not send \"%s\" to a client: %s", std::string(caseName(message)).c_str(),
                      error.what());
        }
    }
}

// Only sessions that proved the key hear from us: one that never sent a frame that opened gets
// nothing sealed, and neither does the connection waiting for pairing approval, whose client
// reads pairing frames only.
void SessionTable::broadcastExcluding(const Uuid& sessionID, const RavuControlMessage& message) {
    for (auto& [id, session] : m_sessions) {
        if (id == sessionID || !session.proven || m_awaitingPairing == id) continue;
        send(*session.channel, message);
    }
}

void SessionTable::broadcast(const RavuControlMessage& message) { broadcastExcluding(Uuid(), message); }

}  // namespace ravu
