/*
 * Handles pairing from the host's side: a request is shown with a verification code, and the
 * user's answer goes back as a sealed approval or a refusal. At most one request is pending;
 * m_pendingPairRequest holds what is shown and m_pendingPairConnection the channel to answer on,
 * and the two are set and cleared together. Channel and USB callbacks go through m_mainThread
 * before they touch server state. buildCurrentPairingPayload supplies the approval, the pairing
 * URI and the message to a device on USB alike.
 */
#include "companion/server/EndpointDiscovery.h"
#include "companion/server/HostName.h"
#include "companion/server/PeerDisplayName.h"
#include "companion/server/RavuServer.h"
#include "platform/Logging.h"
#include "platform/MainThreadRelay.h"
#include "telemetry/RavuTelemetry.h"

namespace ravu {
namespace {

// The refusal a client shows; the designed wording named the host's platform.
constexpr const char* kRejectionText = "Pairing declined on this computer.";

// Gives nothing for bytes that do not decode, for another kind of pairing message, and for a key
// that is not valid base64. The caller decodes the key again without a test and relies on that
// last check.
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

void RavuServer::handleIncomingPairingFrame(const Bytes& body, const Uuid& sessionID,
                                            const std::shared_ptr<RavuTransportChannel>& channel) {
    const auto request = pairRequestIn(body);
    // A frame that holds no usable request ends the session without an answer.
    if (!request) {
        endSession(sessionID);
        return;
    }
    if (m_pendingPairConnection && m_pendingPairConnection != channel) {
        // A newer request replaces the older one, whose connection is closed without an answer.
        const auto older = m_pendingPairConnection;
        // The local copy keeps the old channel alive while its session ends, even if the other
        // references to it are dropped on the way.
        older->cancel();
        if (const auto olderID = sessionIDOf(older)) endSession(*olderID);
    }
    m_pendingPairConnection = channel;
    // The code depends on the client's public key and this host's ID, not on the device name,
    // which the client is free to choose.
    const std::string code =
        RavuPairingHandshake::verificationCode(*base64Decode(request->clientPublicKeyBase64), m_identity.hostID);
    setPendingPairRequest(PendingPairRequestInfo{request->requestID, *request, code});
    setStatusMessage(peerDisplayNameText(request->deviceName) + QStringLiteral(" wants to pair (Code: ") +
                     QString::fromStdString(code) + QStringLiteral(")"));
    m_services.telemetry.track("mac_pair_requested", "pairing",
                               {{"client_platform", std::string(rawValue(request->platform))}});
    if (m_onIncomingPairRequest) m_onIncomingPairRequest();
    // Queued, so the signal goes out from the event loop after this method has finished and the
    // connection is being watched.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT bringCompanionToFront(); }, Qt::QueuedConnection);
    watchPairingConnection(sessionID, channel);
}

// A waiting connection sends nothing more; reading on tells us when it goes away.
void RavuServer::watchPairingConnection(const Uuid& sessionID, const std::shared_ptr<RavuTransportChannel>& channel) {
    // The channel holds this callback while the read is open; a strong pointer in it would make
    // the channel keep itself alive.
    std::weak_ptr<RavuTransportChannel> weak = channel;
    channel->receiveExact(1, [relay = m_mainThread, this, sessionID, weak](std::optional<Bytes> bytes) {
        relay->run([this, sessionID, weak, ended = !bytes] {
            const auto channel = weak.lock();
            // The watch ends when the channel is gone, when the read reports the end, or when the
            // session is no longer known. A byte that does arrive is thrown away and the next read
            // is started.
            if (!channel || ended || findSession(sessionID) == nullptr) {
                endSession(sessionID);
                return;
            }
            watchPairingConnection(sessionID, channel);
        });
    });
}

void RavuServer::clearPendingPairRequestOf(const RavuTransportChannel& channel) {
    // Compared by address, so the end of some other connection leaves the pending request on
    // screen.
    if (m_pendingPairConnection.get() != &channel) return;
    m_pendingPairConnection.reset();
    setPendingPairRequest(std::nullopt);
}

std::optional<Uuid> RavuServer::sessionIDOf(const std::shared_ptr<RavuTransportChannel>& channel) const {
    // Sessions are keyed by ID, so finding one by its channel takes a walk through them; no result
    // means the session has already ended.
    for (const auto& [id, session] : m_activeConnections) {
        if (session.channel == channel) return id;
    }
    return std::nullopt;
}

void RavuServer::approvePendingPairRequest() {
    if (!m_pendingPairRequest || !m_pendingPairConnection) return;
    // Copied because clearing the pending request below destroys the original, while the sealing
    // and the send callback still need it.
    const PairRequest request = m_pendingPairRequest->request;
    // The member is emptied before anything else happens, so a second approval finds nothing
    // pending and returns at once.
    const auto channel = std::exchange(m_pendingPairConnection, nullptr);
    setPendingPairRequest(std::nullopt);
    const auto sessionID = sessionIDOf(channel);
    const auto payload = buildCurrentPairingPayload();
    // Without a usable identity there is nothing to hand over, and without a session nobody to
    // hand it to. The channel is closed in both cases and no approval is sent.
    if (!payload || !sessionID) {
        channel->cancel();
        if (sessionID) endSession(*sessionID);
        return;
    }
    rebuildPairingURIFrom(*payload);
    Bytes frame;
    try {
        // The approval is sealed for this one request, and sealing or encoding may throw. The
        // failure is recorded and the session ended, so the client is not left waiting on an open
        // connection.
        frame =
            RavuPairingHandshake::encodeFrame(pairing::Approved{RavuPairingHandshake::sealApproval(request, *payload)});
    } catch (const std::exception& error) {
        m_services.telemetry.recordError("mac_pair_seal_failed", "pairing", error.what());
        endSession(*sessionID);
        return;
    }
    // Success is claimed only once the approval has left on a live connection.
    channel->send(std::move(frame),
                  [relay = m_mainThread, this, id = *sessionID, request](std::optional<TransportError> error) {
                      relay->run([this, id, request, failed = error.has_value()] {
                          // The connection served only the pairing, so its session ends whether or
                          // not the send worked. On a failure the status never says "Paired".
                          endSession(id);
                          if (failed) {
                              qCWarning(lcNetwork, "Pairing approval could not be delivered");
                              return;
                          }
                          const QString shownName = peerDisplayNameText(request.deviceName);
                          setStatusMessage(QStringLiteral("Paired ") + shownName);
                          m_services.telemetry.track("mac_pair_approved", "pairing",
                                                     {{"client_platform", std::string(rawValue(request.platform))}});
                          qCInfo(lcNetwork, "Approved 1-tap Bonjour pairing for %s", qUtf8Printable(shownName));
                      });
                  });
}

void RavuServer::rejectPendingPairRequest() {
    m_services.telemetry.track("mac_pair_rejected", "pairing");
    const auto channel = std::exchange(m_pendingPairConnection, nullptr);
    setPendingPairRequest(std::nullopt);
    // The client may have left already. The request has been taken off the screen by then, and
    // there is nobody to answer.
    if (!channel) return;
    const auto sessionID = sessionIDOf(channel);
    Bytes frame;
    try {
        frame = RavuPairingHandshake::encodeFrame(pairing::Rejected{kRejectionText});
    } catch (const std::exception&) {
        channel->cancel();
        if (sessionID) endSession(*sessionID);
        return;
    }
    // The channel is closed only once the send is done, so the refusal is not cut off. The error
    // is ignored because closing follows either way, and the session is looked up again because it
    // may have ended in the meantime.
    channel->send(std::move(frame), [relay = m_mainThread, this, channel](std::optional<TransportError>) {
        relay->run([this, channel] {
            channel->cancel();
            if (const auto id = sessionIDOf(channel)) endSession(*id);
        });
    });
}

// The order matters: the new secret is saved and the cipher replaced before the sessions end, so a
// client that reconnects at once meets the new cipher. The URI comes last and carries the new
// secret. Devices paired under the old secret have to pair again.
void RavuServer::resetPairingSecret() {
    m_identity.secretBase64 = base64Encode(RavuCipher::generateSecret());
    m_files.saveIdentity(m_identity);
    m_cipher = std::make_unique<RavuCipher>(*m_identity.secretData());
    endAllSessions();
    rebuildPairingURI();
    qCInfo(lcNetwork, "Rotated pairing secret and disconnected active clients");
}

std::optional<RavuPairingPayload> RavuServer::buildCurrentPairingPayload() {
    const auto endpoints = EndpointDiscovery::discoverEndpoints();
    QStringList shown;
    for (const auto& endpoint : endpoints) shown.append(QString::fromStdString(endpoint));
    // The endpoints shown to the user are refreshed here as a side effect, even when no payload
    // can be built below.
    setEndpoints(shown);
    const auto secret = m_identity.secretData();
    if (!hasUsableIdentity() || !secret) return std::nullopt;
    return RavuPairingPayload::make(m_identity.hostID, hostDisplayName(m_options.machineInfoFile), *secret, m_tcpPort,
                                    m_udpPort, endpoints);
}

void RavuServer::rebuildPairingURI() {
    // With no payload the URI keeps its earlier value.
    if (const auto payload = buildCurrentPairingPayload()) rebuildPairingURIFrom(*payload);
}

void RavuServer::rebuildPairingURIFrom(const RavuPairingPayload& payload) {
    try {
        // If the payload cannot be written as a URI, the old one is cleared, so an outdated one is
        // not offered.
        setPairingURI(QString::fromStdString(payload.toURIString()));
    } catch (const std::exception&) {
        setPairingURI(QString());
    }
}

void RavuServer::connectUSBBridge() {
    m_usbBridge->setOnAttachedCountChanged([relay = m_mainThread, this](std::int64_t count) {
        relay->post([this, count] { setAttachedUSBDeviceCount(static_cast<int>(count)); });
    });
    m_usbBridge->setOnUSBChannelOpened([relay = m_mainThread, this](std::shared_ptr<USBFileDescriptorChannel> channel) {
        // The lambda is mutable so that the channel can be moved out of it; in a const one the
        // move would quietly become a copy.
        relay->post([this, channel = std::move(channel)]() mutable { acceptUSBChannel(std::move(channel)); });
    });
}

// The callbacks of connectUSBBridge should be set before this, or a channel opened early finds no
// handler.
void RavuServer::startUSBBridge() { m_usbBridge->start(); }

void RavuServer::acceptUSBChannel(std::shared_ptr<USBFileDescriptorChannel> channel) {
    if (!m_started) {
        channel->cancel();  // opened just before a stop: a stopped server serves nobody
        return;
    }
    const auto deviceID = channel->usbDeviceID().value_or(-1);
    const Uuid sessionID = addSession(channel, "usb:" + std::to_string(deviceID));
    // No request or code comes first on USB: an open tunnel is enough for the payload to be sent.
    // When no payload can be built the session still goes on.
    if (const auto payload = buildCurrentPairingPayload()) {
        try {
            channel->send(RavuPairingHandshake::encodeFrame(pairing::UsbAutoPair{*payload}));
            m_services.telemetry.track("mac_usb_autopair_sent", "pairing");
            qCInfo(lcNetwork, "Sent zero-code USB auto-pair payload to DeviceID %ld", static_cast<long>(deviceID));
        } catch (const std::exception&) {
            // Without a frame the device pairs another way; its session still reads frames.
        }
    }
    // Reading starts after the payload has been handed to the channel, and also when there was
    // none to send.
    receiveNextFrame(sessionID, channel);
}

}  // namespace ravu
