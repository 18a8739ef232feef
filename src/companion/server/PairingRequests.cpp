/*
 * Carries a pairing request from the frame that brings it to the user's answer.
 * handlePairingFrame() makes the sending session the waiting one and stores the request beside it;
 * approve() and reject() take both back, send the answer on that session's channel and end the
 * session once the send has completed. The waiting session lives in the session table and the
 * request in the coordinator, so an answer has to clear both. Send callbacks go through the main
 * thread relay before they touch either object.
 */
#include "companion/server/PairingCoordinator.h"
#include "companion/server/PeerDisplayName.h"
#include "companion/server/SessionTable.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "platform/Logging.h"
#include "platform/MainThreadRelay.h"
#include "telemetry/RavuTelemetry.h"

namespace ravu {
namespace {

// Yields a request only if the payload decodes, holds the request alternative and carries a key in
// valid base64. handlePairingFrame() relies on that last check when it dereferences a second
// decode of the same key. A decoding exception becomes an absent value, so malformed bytes end one
// session and go no further.
std::optional<PairRequest> pairRequestIn(const Bytes& body) {
    try {
        const RavuPairingMessage message = RavuPairingHandshake::decodePayload(body);
        const auto* request = std::get_if<pairing::Request>(&message);
        if (request == nullptr || !base64Decode(request->payload.clientPublicKeyBase64)) return std::nullopt;
        return request->payload;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void PairingCoordinator::handlePairingFrame(const Bytes& body, const Uuid& sessionID) {
    SessionTable& sessions = m_links.sessions;
    const auto request = pairRequestIn(body);
    if (!request) {
        sessions.end(sessionID, SessionTable::EndReason::badFrame);
        return;
    }
    // A session that asks again is not ended: its new request and code simply take the place of
    // its former ones.
    if (const std::optional<Uuid> older = sessions.awaitingPairing(); older && *older != sessionID) {
        // A newer request replaces the older one, whose connection is closed without an answer.
        sessions.end(*older, SessionTable::EndReason::replaced);
    }
    sessions.awaitPairing(sessionID);
    const std::string code =
        RavuPairingHandshake::verificationCode(*base64Decode(request->clientPublicKeyBase64), m_identity.hostID);
    setPendingRequest(PendingPairRequestInfo{request->requestID, *request, code});
    // Reads the stored request, so it has to follow setPendingRequest().
    Q_EMIT statusReported(m_pendingRequest->statusText());
    m_links.telemetry.track("mac_pair_requested", "pairing",
                            {{"client_platform", std::string(rawValue(request->platform))}});
    if (m_onIncomingRequest) m_onIncomingRequest();
    // Queued, so the signal goes out from the event loop after this frame has been handled, and is
    // dropped if the coordinator is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT bringCompanionToFront(); }, Qt::QueuedConnection);
}

void PairingCoordinator::requesterLeft() { setPendingRequest(std::nullopt); }

void PairingCoordinator::approve() {
    const std::optional<Uuid> sessionID = m_links.sessions.awaitingPairing();
    if (!m_pendingRequest || !sessionID) return;
    if (!ensureIdentitySaved()) {
        // The request keeps waiting: it can be approved once the key is on disk.
        qCWarning(lcNetwork, "Pairing approval refused: the pairing key is not saved");
        Q_EMIT statusReported(m_notice);
        return;
    }
    // Copied, because clearing the pending request below destroys the original while sealing and
    // the final report still need it.
    const PairRequest request = m_pendingRequest->request;
    m_links.sessions.stopAwaitingPairing();
    setPendingRequest(std::nullopt);
    const Channel channel = m_links.sessions.channelOf(*sessionID);
    const auto payload = buildCurrentPayload();
    // The request is already cleared here, so a client that gets no answer has to ask again.
    if (!payload || !channel) {
        m_links.sessions.end(*sessionID, SessionTable::EndReason::pairingAnswered);
        return;
    }
    // The shown URI is built from the very payload that is sent, so the two agree.
    rebuildPairingURIFrom(*payload);
    sendApproval(*sessionID, channel, request, *payload);
}

// Success is claimed only once the approval has left on a live connection.
void PairingCoordinator::sendApproval(const Uuid& sessionID, const Channel& channel, const PairRequest& request,
                                      const RavuPairingPayload& payload) {
    Bytes frame;
    try {
        frame =
            RavuPairingHandshake::encodeFrame(pairing::Approved{RavuPairingHandshake::sealApproval(request, payload)});
    } catch (const std::exception& error) {
        m_links.telemetry.recordError("mac_pair_seal_failed", "pairing", error.what());
        m_links.sessions.end(sessionID, SessionTable::EndReason::pairingAnswered);
        return;
    }
    // The callback outlives this call, so it holds the session ID and the request by value. It
    // also holds the relay itself and uses the coordinator only inside the relayed task.
    channel->send(std::move(frame),
                  [relay = m_mainThread, this, sessionID, request](std::optional<TransportError> error) {
                      relay->run([this, sessionID, request, failed = error.has_value()] {
                          // The session ends whether or not the send worked; only the report below
                          // depends on success.
                          m_links.sessions.end(sessionID, SessionTable::EndReason::pairingAnswered);
                          if (failed) {
                              qCWarning(lcNetwork, "Pairing approval could not be delivered");
                              return;
                          }
                          reportApproved(request);
                      });
                  });
}

void PairingCoordinator::reportApproved(const PairRequest& request) {
    const QString shownName = peerDisplayNameText(request.deviceName);
    m_identityReplaced = false;
    updateNotice();
    Q_EMIT statusReported(QStringLiteral("Paired ") + shownName);
    m_links.telemetry.track("mac_pair_approved", "pairing",
                            {{"client_platform", std::string(rawValue(request.platform))}});
    qCInfo(lcNetwork, "Approved 1-tap Bonjour pairing for %s", qUtf8Printable(shownName));
}

void PairingCoordinator::reject() {
    m_links.telemetry.track("mac_pair_rejected", "pairing");
    // Read before stopAwaitingPairing(), which gives up the waiting session this answer is for.
    const std::optional<Uuid> sessionID = m_links.sessions.awaitingPairing();
    m_links.sessions.stopAwaitingPairing();
    setPendingRequest(std::nullopt);
    const Channel channel = sessionID ? m_links.sessions.channelOf(*sessionID) : nullptr;
    // A null channel covers both no waiting session and a lost connection, so the session ID can
    // be dereferenced from here on.
    if (!channel) return;
    Bytes frame;
    try {
        frame = RavuPairingHandshake::encodeFrame(pairing::Rejected{kRejectionText});
    } catch (const std::exception&) {
        m_links.sessions.end(*sessionID, SessionTable::EndReason::pairingAnswered);
        return;
    }
    // The send result is ignored: delivered or not, the session ends.
    channel->send(std::move(frame), [relay = m_mainThread, this, id = *sessionID](std::optional<TransportError>) {
        relay->run([this, id] { m_links.sessions.end(id, SessionTable::EndReason::pairingAnswered); });
    });
}

}  // namespace ravu
