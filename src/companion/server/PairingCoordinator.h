#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>

#include "companion/network/RavuTransportChannel.h"
#include "companion/server/PendingPairRequestInfo.h"
#include "companion/server/PersistedHostIdentity.h"
#include "core/protocol/RavuPairing.h"
#include "core/protocol/RavuSecurity.h"

namespace ravu {

class AddressChangeWatch;
class MainThreadRelay;
class RavuTelemetry;
class SaveReports;
class ServerFiles;
class SessionTable;

// The host's half of pairing, and the identity it pairs with: the one request that waits for
// the user, answered with the sealed pairing payload or a refusal; the payload sent unasked to
// every USB device, whose cable is the consent; a new secret on request; and the pairing URI
// with the addresses it lists, looked up again for every payload and whenever the computer's
// addresses change, so that the code shown always reaches it. Nothing pairs with a secret
// that is not on disk: it would be lost at the next start, and the device with it. While the save
// fails it is tried again before each pairing, and the pairing URI stays empty.
//
// Thread: the main thread. Send completions arrive on the channels' threads and are moved there;
// they do nothing once the coordinator is gone.
class PairingCoordinator final : public QObject {
    Q_OBJECT

public:
    // The refusal a client shows; the designed wording named the host's platform.
    static constexpr const char* kRejectionText = "Pairing declined on this computer.";
    static constexpr const char* kReplacedText =
        "The pairing key could not be read and was replaced: pair your devices again";

    struct Ports {
        quint16 tcp;
        quint16 udp;
    };
    struct Links {
        ServerFiles& files;
        SaveReports& saves;
        SessionTable& sessions;
        RavuTelemetry& telemetry;
        std::filesystem::path machineInfoFile;  // for the host name the payload carries
        std::function<Ports()> ports;           // the server's listening ports at the time
    };

    // Loads or creates the identity and builds the first pairing URI.
    explicit PairingCoordinator(Links links, QObject* parent = nullptr);
    ~PairingCoordinator() override;

    const PersistedHostIdentity& identity() const { return m_identity; }
    // False when the identity file exists but cannot be read: nothing may be served then.
    bool hasUsableIdentity() const { return !m_identityUnreadable; }
    // What the status line says when the identity is not usable.
    QString identityFailureText() const;
    // What the Connect tab says about the pairing key: why nothing can pair, or that the devices
    // paired before must pair again; empty when all is well.
    QString notice() const { return m_notice; }
    // The key every control frame and datagram is sealed with; replaced by a reset, in place.
    const std::unique_ptr<RavuCipher>& cipher() const { return m_cipher; }

    const std::optional<PendingPairRequestInfo>& pendingRequest() const { return m_pendingRequest; }
    QString pairingURI() const { return m_pairingURI; }
    void setPairingURI(const QString& uri);
    QStringList endpoints() const { return m_endpoints; }
    // Called, besides bringCompanionToFront, each time a pairing request starts waiting.
    void setOnIncomingRequest(std::function<void()> hook) { m_onIncomingRequest = std::move(hook); }

    // The body of a pairing frame from a session. A request waits for the user, replacing an
    // older one, whose connection is closed without an answer; anything else ends the session.
    void handlePairingFrame(const Bytes& body, const Uuid& sessionID);
    // The session whose request waited has ended.
    void requesterLeft();
    void approve();
    void reject();
    // A new secret under the same host ID; every session is closed and must pair again.
    void resetSecret();
    // A fresh payload (the addresses looked up again) as the pairing URI; an unusable secret keeps
    // the URI as it is, a payload that cannot be encoded empties it.
    void rebuildPairingURI();
    // The unsealed payload, as a pairing frame, to a device whose tunnel just opened.
    void offerUsbAutoPair(RavuTransportChannel& channel);

Q_SIGNALS:
    void noticeChanged();
    void pendingRequestChanged();
    void pairingURIChanged();
    void endpointsChanged();
    // A text for the status line.
    void statusReported(const QString& text);
    // resetSecret() made a new key, before it ended the sessions: everything sealed under the
    // old one is history.
    void secretReplaced();
    // A request waits: the setup window should come to the front. Always queued.
    void bringCompanionToFront();

private:
    using Channel = std::shared_ptr<RavuTransportChannel>;

    void setPendingRequest(std::optional<PendingPairRequestInfo> request);
    void updateNotice();
    // Saves the identity again when it is not on disk yet; false while that fails.
    bool ensureIdentitySaved();
    void noteIdentitySave(std::error_code result);
    // The addresses as they are now, also shown.
    std::vector<std::string> refreshEndpoints();
    void addressesChanged();
    std::optional<RavuPairingPayload> buildCurrentPayload();
    void rebuildPairingURIFrom(const RavuPairingPayload& payload);
    void sendApproval(const Uuid& sessionID, const Channel& channel, const PairRequest& request,
                      const RavuPairingPayload& payload);
    void reportApproved(const PairRequest& request);

    Links m_links;
    std::shared_ptr<MainThreadRelay> m_mainThread;
    PersistedHostIdentity m_identity;
    std::error_code m_identityUnreadable;
    std::error_code m_identityUnsaved;  // why the identity in use is not on disk
    bool m_identityReplaced = false;    // a damaged file was replaced; cleared by the next pairing
    QString m_notice;
    std::unique_ptr<RavuCipher> m_cipher;
    std::optional<PendingPairRequestInfo> m_pendingRequest;
    QString m_pairingURI;
    QStringList m_endpoints;
    std::function<void()> m_onIncomingRequest;
    std::unique_ptr<AddressChangeWatch> m_addressWatch;
};

}  // namespace ravu
