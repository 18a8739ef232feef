#include "companion/server/SessionTable.h"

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
    m_sessions.emplace(sessionID, Session{std::move(channel), std::move(peer), m_nextSequence++, false, {}});
    enforceUnprovenLimit(sessionID);
    m_links.clock.callAfter(m_limits.unprovenTimeout, this, [this, sessionID] { closeIfStillUnproven(sessionID); });
    receiveNextFrame(sessionID, reading);
    return sessionID;
}

bool SessionTable::isExempt(const Uuid& sessionID, const Session& session) const {
    return session.proven || m_awaitingPairing == sessionID;
}

// Connections that prove nothing cost a descriptor each: only so many may wait at once, the
// oldest giving way, and none for long.
void SessionTable::enforceUnprovenLimit(const Uuid& newest) {
    for (;;) {
        std::size_t unproven = 0;
        const Uuid* oldest = nullptr;
        std::uint64_t oldestSequence = 0;
        for (const auto& [id, session] : m_sessions) {
            if (isExempt(id, session)) continue;
            ++unproven;
            if (id != newest && (oldest == nullptr || session.sequence < oldestSequence)) {
                oldest = &id;
                oldestSequence = session.sequence;
            }
        }
        if (unproven <= m_limits.maxUnproven || oldest == nullptr) return;
        end(Uuid(*oldest), EndReason::replaced);
    }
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
    watchUntilClosed(sessionID, channel);
}

Bytes SessionTable::seal(const RavuControlMessage& message) const {
    return RavuFrameCodec::encode(message, m_links.key());
}

void SessionTable::send(RavuTransportChannel& channel, const RavuControlMessage& message) const {
    try {
        channel.send(seal(message));
    } catch (const std::exception&) {
        // A message without a JSON form, or too large for one frame: that frame is skipped.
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
