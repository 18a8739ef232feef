#include <algorithm>

#include "companion/server/NonceReplayGuard.h"
#include "companion/server/PeerEventLimiter.h"
#include "companion/server/SessionTable.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "core/protocol/RavuProtocolError.h"
#include "platform/Logging.h"
#include "platform/MainThreadRelay.h"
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

// Reads exactly `count` bytes and goes on with them on the main thread. The read completes on the
// channel's thread; one that brings nothing or too little, or finds its session gone, ends the
// session.
void SessionTable::receive(const Uuid& sessionID, const Channel& channel, std::size_t count, Continuation then) {
    std::weak_ptr<RavuTransportChannel> weak = channel;
    channel->receiveExact(count, [relay = m_mainThread, this, sessionID, weak, count,
                                  then = std::move(then)](std::optional<Bytes> bytes) {
        relay->run([this, sessionID, weak, count, then, bytes = std::move(bytes)] {
            const auto channel = weak.lock();
            if (!channel || !bytes || bytes->size() != count || find(sessionID) == nullptr) {
                end(sessionID, EndReason::peerClosed);
                return;
            }
            then(channel, *bytes);
        });
    });
}

// The next control frame is asked for only once this one was handled.
void SessionTable::receiveNextFrame(const Uuid& sessionID, const Channel& channel) {
    receive(sessionID, channel, 4, [this, sessionID](const Channel& channel, const Bytes& header) {
        if (isPairingMagic(header)) {
            receivePairingFrame(sessionID, channel);
            return;
        }
        const auto length = frameLength(header);
        if (!length) {
            end(sessionID, EndReason::badFrame);
            return;
        }
        receive(sessionID, channel, static_cast<std::size_t>(*length),
                [this, sessionID](const Channel& channel, const Bytes& body) {
                    handleControlBody(body, sessionID, channel);
                    if (find(sessionID) != nullptr) receiveNextFrame(sessionID, channel);
                });
    });
}

// Nothing more is read after a pairing frame, unless the session is made to await pairing.
void SessionTable::receivePairingFrame(const Uuid& sessionID, const Channel& channel) {
    receive(sessionID, channel, 4, [this, sessionID](const Channel& channel, const Bytes& header) {
        const auto length = frameLength(header);
        if (!length || *length > kMaxPairingBodyLength) {
            end(sessionID, EndReason::badFrame);
            return;
        }
        receive(sessionID, channel, static_cast<std::size_t>(*length),
                [this, sessionID](const Channel&, const Bytes& body) { m_hooks.pairingFrame(body, sessionID); });
    });
}

// A waiting connection sends nothing more; reading on tells us when it goes away.
void SessionTable::watchUntilClosed(const Uuid& sessionID, const Channel& channel) {
    receive(sessionID, channel, 1,
            [this, sessionID](const Channel& channel, const Bytes&) { watchUntilClosed(sessionID, channel); });
}

void SessionTable::handleControlBody(const Bytes& body, const Uuid& sessionID, const Channel& channel) {
    std::optional<RavuControlMessage> message;
    try {
        message = RavuFrameCodec::decodePayload(body, m_links.key());
    } catch (const RavuProtocolError& error) {
        rejectControlFrame(sessionID, channel, {"Rejected unauthenticated control frame", error.what()});
        return;
    } catch (const DecodingError& error) {
        rejectControlFrame(sessionID, channel,
                           {"Rejected a control frame that opened but did not decode", error.what()});
        return;
    }
    // A frame that opened but was seen before is an observer's replay: dropped unread.
    if (!m_links.replays.acceptFresh(body)) return;
    if (const auto found = m_sessions.find(sessionID); found != m_sessions.end() && !found->second.proven) {
        found->second.proven = true;
        if (m_hooks.proved) m_hooks.proved(sessionID);
        offerRoom();
    }
    m_hooks.controlMessage(*message, sessionID, channel);
}

// A peer that floods bad frames gets one log line and one telemetry event a second, with the
// number held back since.
void SessionTable::rejectControlFrame(const Uuid& sessionID, const Channel& channel, const Rejection& rejection) {
    const Session* session = find(sessionID);
    const std::string peer = session != nullptr ? session->peer : std::string();
    if (const auto heldBack = m_rejectedFrameReports->admit(peer)) {
        if (*heldBack > 0) {
            qCCritical(lcNetwork, "%s from session %s (and %lld more from this peer since the last report)",
                       rejection.what, sessionID.toString().c_str(), static_cast<long long>(*heldBack));
        } else {
            qCCritical(lcNetwork, "%s from session %s", rejection.what, sessionID.toString().c_str());
        }
        RavuTelemetryProperties properties;
        if (*heldBack > 0) properties.emplace("suppressed_count", *heldBack);
        m_links.telemetry.recordError("mac_auth_frame_rejected", "network", rejection.description,
                                      std::move(properties));
    }
    channel->cancel();
    end(sessionID, EndReason::badFrame);
}

}  // namespace ravu
