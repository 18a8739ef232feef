#include "companion/server/PairingCoordinator.h"

#include "companion/server/AddressChangeWatch.h"
#include "companion/server/EndpointDiscovery.h"
#include "companion/server/HostName.h"
#include "companion/server/SaveReports.h"
#include "companion/server/ServerFiles.h"
#include "companion/server/SessionTable.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "platform/Logging.h"
#include "platform/MainThreadRelay.h"
#include "telemetry/RavuTelemetry.h"

namespace ravu {

PairingCoordinator::PairingCoordinator(Links links, QObject* parent)
    : QObject(parent), m_links(std::move(links)), m_mainThread(std::make_shared<MainThreadRelay>(this)) {
    auto loaded = m_links.files.loadOrCreateIdentity();
    m_identity = std::move(loaded.identity);
    m_identityUnreadable = loaded.unreadable;
    if (m_identityUnreadable) {
        qCCritical(lcNetwork, "%s is unreadable (%s); the server will not listen", ServerFiles::kIdentityFile,
                   m_identityUnreadable.message().c_str());
    }
    if (loaded.replaced) {
        qCWarning(lcNetwork,
                  "%s held no usable pairing key; it was kept as %s.bad and replaced, so every device "
                  "paired before must pair again",
                  ServerFiles::kIdentityFile, ServerFiles::kIdentityFile);
        m_identityReplaced = true;
    }
    m_cipher = std::make_unique<RavuCipher>(*m_identity.secretData());
    noteIdentitySave(loaded.saveError);
    rebuildPairingURI();
    m_addressWatch = std::make_unique<AddressChangeWatch>([this] { addressesChanged(); });
}

// Completions still on their way from other threads find nobody from here on.
PairingCoordinator::~PairingCoordinator() { m_mainThread->detach(); }

QString PairingCoordinator::identityFailureText() const {
    return QStringLiteral("Cannot read %1: %2")
        .arg(QString::fromUtf8(ServerFiles::kIdentityFile), QString::fromStdString(m_identityUnreadable.message()));
}

void PairingCoordinator::updateNotice() {
    QString notice;
    if (m_identityUnreadable) {
        notice = identityFailureText();
    } else if (m_identityUnsaved) {
        notice = SaveReports::failureText(SaveReports::Subject::pairingKey, m_identityUnsaved) +
                 QStringLiteral(". No device can pair until it is saved.");
    } else if (m_identityReplaced) {
        notice = QString::fromUtf8(kReplacedText);
    }
    if (notice == m_notice) return;
    m_notice = notice;
    Q_EMIT noticeChanged();
}

void PairingCoordinator::noteIdentitySave(std::error_code result) {
    m_identityUnsaved = result;
    m_links.saves.note(SaveReports::Subject::pairingKey, m_links.files.pathOf(ServerFiles::kIdentityFile), result);
    updateNotice();
}

bool PairingCoordinator::ensureIdentitySaved() {
    if (m_identityUnsaved) noteIdentitySave(m_links.files.saveIdentity(m_identity));
    return !m_identityUnsaved;
}

void PairingCoordinator::setPendingRequest(std::optional<PendingPairRequestInfo> request) {
    if (request == m_pendingRequest) return;
    m_pendingRequest = std::move(request);
    Q_EMIT pendingRequestChanged();
}

void PairingCoordinator::setPairingURI(const QString& uri) {
    if (uri == m_pairingURI) return;
    m_pairingURI = uri;
    Q_EMIT pairingURIChanged();
}

std::vector<std::string> PairingCoordinator::refreshEndpoints() {
    auto endpoints = EndpointDiscovery::discoverEndpoints();
    QStringList shown;
    for (const auto& endpoint : endpoints) shown.append(QString::fromStdString(endpoint));
    if (shown != m_endpoints) {
        m_endpoints = shown;
        Q_EMIT endpointsChanged();
    }
    return endpoints;
}

// A change that leaves the list as it was (an address on a bridge, a second default route)
// leaves the code alone.
void PairingCoordinator::addressesChanged() {
    const QStringList before = m_endpoints;
    refreshEndpoints();
    if (m_endpoints == before) return;
    qCInfo(lcNetwork, "Network addresses changed; the pairing code now lists %s",
           qUtf8Printable(m_endpoints.join(QStringLiteral(", "))));
    rebuildPairingURI();
}

void PairingCoordinator::resetSecret() {
    m_identity.secretBase64 = base64Encode(RavuCipher::generateSecret());
    m_identityReplaced = false;  // every device pairs again now anyway
    noteIdentitySave(m_links.files.saveIdentity(m_identity));
    m_cipher = std::make_unique<RavuCipher>(*m_identity.secretData());
    Q_EMIT secretReplaced();
    m_links.sessions.endAll(SessionTable::EndReason::secretReset);
    rebuildPairingURI();
    qCInfo(lcNetwork, "Rotated pairing secret and disconnected active clients");
}

// Every payload lists the addresses as they are now, and the shown list follows.
std::optional<RavuPairingPayload> PairingCoordinator::buildCurrentPayload() {
    const auto endpoints = refreshEndpoints();
    const auto secret = m_identity.secretData();
    if (!hasUsableIdentity() || !secret || !ensureIdentitySaved()) return std::nullopt;
    const Ports ports = m_links.ports();
    return RavuPairingPayload::make(m_identity.hostID, hostDisplayName(m_links.machineInfoFile), *secret, ports.tcp,
                                    ports.udp, endpoints);
}

void PairingCoordinator::rebuildPairingURI() {
    if (const auto payload = buildCurrentPayload()) {
        rebuildPairingURIFrom(*payload);
    } else if (m_identityUnsaved) {
        setPairingURI(QString());  // no code to scan for a key that would not outlive this run
    }
}

void PairingCoordinator::rebuildPairingURIFrom(const RavuPairingPayload& payload) {
    try {
        setPairingURI(QString::fromStdString(payload.toURIString()));
    } catch (const std::exception&) {
        setPairingURI(QString());
    }
}

void PairingCoordinator::offerUsbAutoPair(RavuTransportChannel& channel) {
    const auto payload = buildCurrentPayload();
    if (!payload) return;
    try {
        channel.send(RavuPairingHandshake::encodeFrame(pairing::UsbAutoPair{*payload}));
        m_identityReplaced = false;
        updateNotice();
        m_links.telemetry.track("mac_usb_autopair_sent", "pairing");
        qCInfo(lcNetwork, "Sent zero-code USB auto-pair payload to DeviceID %ld",
               static_cast<long>(channel.usbDeviceID().value_or(-1)));
    } catch (const std::exception&) {
        // Without a frame the device pairs another way; its session still reads frames.
    }
}

}  // namespace ravu
