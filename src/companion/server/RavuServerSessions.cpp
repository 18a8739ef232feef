#include <algorithm>

#include "companion/server/MainThreadRelay.h"
#include "companion/server/PeerEventLimiter.h"
#include "companion/server/RavuServer.h"
#include "companion/voice/VoiceStreams.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "core/protocol/RavuProtocolError.h"
#include "platform/Logging.h"
#include "telemetry/RavuTelemetry.h"

namespace ravu {
namespace {

// Pairing bodies are small JSON texts; the frame codec's own bound is far larger.
constexpr std::int64_t kMaxPairingBodyLength = 65536;

bool isPairingMagic(const Bytes& header) {
    return std::equal(header.begin(), header.end(), RavuPairingHandshake::magicHeader.begin(),
                      RavuPairingHandshake::magicHeader.end());
}

std::optional<std::int64_t> frameLength(const Bytes& header) {
    try {
        return RavuFrameCodec::readFrameLength(header);
    } catch (const RavuProtocolError&) {
        return std::nullopt;
    }
}

}  // namespace

Uuid RavuServer::addSession(std::shared_ptr<RavuTransportChannel> channel, std::string peer) {
    const Uuid sessionID = Uuid::random();
    m_activeConnections.emplace(sessionID, Session{std::move(channel), std::move(peer), m_nextSessionSequence++});
    enforceUnprovenSessionLimits(sessionID);
    m_services.injector.clock.callAfter(m_options.unprovenSessionTimeout, this,
                                        [this, sessionID] { closeIfStillUnproven(sessionID); });
    return sessionID;
}

// Connections that prove nothing cost a descriptor each: only so many may wait at once, the
// oldest giving way, and none for long. The waiting pairing request's connection is exempt.
void RavuServer::enforceUnprovenSessionLimits(const Uuid& newest) {
    for (;;) {
        std::size_t unproven = 0;
        const Uuid* oldest = nullptr;
        std::uint64_t oldestSequence = 0;
        for (const auto& [id, session] : m_activeConnections) {
            if (session.proven || session.channel == m_pendingPairConnection) continue;
            ++unproven;
            if (id != newest && (oldest == nullptr || session.sequence < oldestSequence)) {
                oldest = &id;
                oldestSequence = session.sequence;
            }
        }
        if (unproven <= m_options.maxUnprovenSessions || oldest == nullptr) return;
        endSession(Uuid(*oldest));
    }
}

void RavuServer::closeIfStillUnproven(const Uuid& sessionID) {
    const Session* session = findSession(sessionID);
    if (session == nullptr || session->proven || session->channel == m_pendingPairConnection) return;
    endSession(sessionID);
}

RavuServer::Session* RavuServer::findSession(const Uuid& sessionID) {
    const auto found = m_activeConnections.find(sessionID);
    return found == m_activeConnections.end() ? nullptr : &found->second;
}

// Completions arrive on the channel's thread (the main thread for TCP, a tunnel's read thread for
// USB). They hold the channel weakly, so a session's channel lives only as long as its session.
void RavuServer::receiveNextFrame(const Uuid& sessionID, const std::shared_ptr<RavuTransportChannel>& channel) {
    std::weak_ptr<RavuTransportChannel> weak = channel;
    channel->receiveExact(4, [relay = m_mainThread, this, sessionID, weak](std::optional<Bytes> header) {
        relay->run([this, sessionID, weak, header = std::move(header)] {
            const auto channel = weak.lock();
            if (!channel || !header || header->size() != 4 || findSession(sessionID) == nullptr) {
                endSession(sessionID);
                return;
            }
            if (isPairingMagic(*header)) {
                receivePairingFrame(sessionID, channel);
                return;
            }
            const auto length = frameLength(*header);
            if (!length) {
                endSession(sessionID);
                return;
            }
            receiveControlBody(sessionID, channel, static_cast<std::size_t>(*length));
        });
    });
}

void RavuServer::receiveControlBody(const Uuid& sessionID, const std::shared_ptr<RavuTransportChannel>& channel,
                                    std::size_t length) {
    std::weak_ptr<RavuTransportChannel> weak = channel;
    channel->receiveExact(length, [relay = m_mainThread, this, sessionID, weak, length](std::optional<Bytes> body) {
        relay->run([this, sessionID, weak, length, body = std::move(body)] {
            const auto channel = weak.lock();
            if (!channel || !body || body->size() != length || findSession(sessionID) == nullptr) {
                endSession(sessionID);
                return;
            }
            handleEncryptedControlPayload(*body, sessionID, channel);
            if (findSession(sessionID) != nullptr) receiveNextFrame(sessionID, channel);
        });
    });
}

void RavuServer::receivePairingFrame(const Uuid& sessionID, const std::shared_ptr<RavuTransportChannel>& channel) {
    std::weak_ptr<RavuTransportChannel> weak = channel;
    channel->receiveExact(4, [relay = m_mainThread, this, sessionID, weak](std::optional<Bytes> header) {
        relay->run([this, sessionID, weak, header = std::move(header)] {
            const auto channel = weak.lock();
            const auto length = header && header->size() == 4 ? frameLength(*header) : std::nullopt;
            if (!channel || !length || *length > kMaxPairingBodyLength || findSession(sessionID) == nullptr) {
                endSession(sessionID);
                return;
            }
            const auto expected = static_cast<std::size_t>(*length);
            channel->receiveExact(
                expected, [relay = m_mainThread, this, sessionID, weak, expected](std::optional<Bytes> body) {
                    relay->run([this, sessionID, weak, expected, body = std::move(body)] {
                        const auto channel = weak.lock();
                        if (!channel || !body || body->size() != expected || findSession(sessionID) == nullptr) {
                            endSession(sessionID);
                            return;
                        }
                        handleIncomingPairingFrame(*body, sessionID, channel);
                    });
                });
        });
    });
}

void RavuServer::handleEncryptedControlPayload(const Bytes& body, const Uuid& sessionID,
                                               const std::shared_ptr<RavuTransportChannel>& channel) {
    std::optional<RavuControlMessage> message;
    try {
        message = RavuFrameCodec::decodePayload(body, *m_cipher);
    } catch (const RavuProtocolError& error) {
        rejectControlFrame(sessionID, channel, error.what());
        return;
    } catch (const DecodingError& error) {
        rejectControlFrame(sessionID, channel, error.what());
        return;
    }
    // A frame that opened but was seen before is an observer's replay: dropped unread.
    if (!m_replayGuard.acceptFresh(body)) return;
    if (Session* session = findSession(sessionID)) markProven(*session);
    dispatch(*message, sessionID, channel);
}

void RavuServer::rejectControlFrame(const Uuid& sessionID, const std::shared_ptr<RavuTransportChannel>& channel,
                                    const char* description) {
    qCCritical(lcNetwork, "Rejected unauthenticated control frame from session %s", sessionID.toString().c_str());
    const Session* session = findSession(sessionID);
    const std::string peer = session != nullptr ? session->peer : std::string();
    if (const auto heldBack = m_rejectedFrameReports->admit(peer)) {
        RavuTelemetryProperties properties;
        if (*heldBack > 0) properties.emplace("suppressed_count", *heldBack);
        m_services.telemetry.recordError("mac_auth_frame_rejected", "network", description, std::move(properties));
    }
    channel->cancel();
    endSession(sessionID);
}

void RavuServer::endSession(const Uuid& sessionID) {
    const auto found = m_activeConnections.find(sessionID);
    if (found == m_activeConnections.end()) return;
    const std::shared_ptr<RavuTransportChannel> channel = std::move(found->second.channel);
    m_activeConnections.erase(found);
    channel->cancel();
    clearPendingPairRequestOf(*channel);
    m_voice->endSession(sessionID);
    if (m_screenRelay->subscriberID() == sessionID) stopScreenStream();

    std::vector<ConnectedClientInfo> clients = m_connectedClients;
    std::erase_if(clients, [&](const ConnectedClientInfo& client) { return client.id == sessionID; });
    setConnectedClients(std::move(clients));

    const std::string owner = sessionID.toString();
    m_injector->releaseOwner(owner);
    m_injector->releaseOwner("dictate-" + owner);
    m_injector->setButton(RavuDatagram::MouseButton::left, false);  // ends a drag; nothing when none is held

    if (m_connectedClients.empty()) {
        m_clipboardPoll.reset();
        if (m_isRunning) setStatusMessage(QString::fromUtf8(kReadyStatus));
    }
}

void RavuServer::endAllSessions() {
    std::vector<Uuid> sessions;
    sessions.reserve(m_activeConnections.size());
    for (const auto& entry : m_activeConnections) sessions.push_back(entry.first);
    for (const auto& sessionID : sessions) endSession(sessionID);
}

void RavuServer::send(RavuTransportChannel& channel, const RavuControlMessage& message) {
    try {
        channel.send(RavuFrameCodec::encode(message, *m_cipher));
    } catch (const std::exception&) {
        // A message without a JSON form, or too large for one frame: that frame is skipped.
    }
}

// Only sessions that proved the key hear from us: one that never sent a frame that opened gets
// nothing sealed, and neither does the connection waiting for pairing approval, whose client
// reads pairing frames only.
void RavuServer::broadcastExcluding(const Uuid& sessionID, const RavuControlMessage& message) {
    for (auto& [id, session] : m_activeConnections) {
        if (id == sessionID || !session.proven || session.channel == m_pendingPairConnection) continue;
        send(*session.channel, message);
    }
}

void RavuServer::broadcast(const RavuControlMessage& message) { broadcastExcluding(Uuid(), message); }

}  // namespace ravu
