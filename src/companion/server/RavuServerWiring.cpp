#include <QTcpServer>

#include "companion/permissions/PermissionMonitor.h"
#include "companion/server/ClipboardWatch.h"
#include "companion/server/CoalescedFileWriter.h"
#include "companion/server/LeftButtonHold.h"
#include "companion/server/PairingCoordinator.h"
#include "companion/server/RavuServer.h"
#include "companion/server/ReplayWindowStore.h"
#include "companion/server/SessionTable.h"
#include "companion/server/UdpInputListener.h"
#include "companion/voice/streams/VoiceDispatch.h"
#include "platform/MainThreadRelay.h"

namespace ravu {

std::unique_ptr<SessionTable> RavuServer::makeSessionTable() {
    return std::make_unique<SessionTable>(
        SessionTable::Limits{m_options.maxUnprovenSessions, m_options.unprovenSessionTimeout},
        SessionTable::Links{[this]() -> const RavuCipher& { return *m_pairing->cipher(); }, m_replayGuard,
                            m_services.injector.clock, m_services.telemetry},
        SessionTable::Hooks{
            [this](const RavuControlMessage& message, const Uuid& sessionID,
                   const std::shared_ptr<RavuTransportChannel>& channel) {
                m_leftButton->run(sessionID, [&] { dispatch(message, sessionID, channel); });
            },
            [this](const Bytes& body, const Uuid& sessionID) { m_pairing->handlePairingFrame(body, sessionID); },
            [this](const Uuid& sessionID, bool awaitedPairing) { sessionEnded(sessionID, awaitedPairing); },
            // Where the desktop asks its user for access (Wayland), the first proven client asks.
            [this](const Uuid&) { m_permissions.clientProven(); },
            [this] {
                if (!m_tcpListener) return;
                m_tcpListener->resumeAccepting();
                acceptTCPConnections();
            }});
}

std::unique_ptr<PairingCoordinator> RavuServer::makePairingCoordinator() {
    return std::make_unique<PairingCoordinator>(PairingCoordinator::Links{
        m_files, m_saveReports, *m_sessions, m_services.telemetry, m_options.machineInfoFile, [this] {
            return PairingCoordinator::Ports{m_tcpPort, m_udpPort};
        }});
}

void RavuServer::makeFileWriters() {
    const auto writer = [this](const char* fileName, SaveReports::Subject subject) {
        return std::make_unique<CoalescedFileWriter>(
            m_disk, m_services.injector.clock, kSaveInterval, m_files.writerOf(fileName),
            [this, subject, path = m_files.pathOf(fileName)](std::error_code result) {
                m_saveReports.note(subject, path, result);
            });
    };
    m_settingsSaves = writer(ServerFiles::kSettingsFile, SaveReports::Subject::settings);
    if (const auto& onDisk = m_files.settingsTextOnDisk()) m_settingsSaves->assumeOnDisk(*onDisk);
    m_deckSaves = writer(ServerFiles::kShortcutsFile, SaveReports::Subject::shortcuts);
}

void RavuServer::connectSaveReports() {
    connect(&m_saveReports, &SaveReports::failed, this, &RavuServer::showSaveFailure);
    connect(&m_saveReports, &SaveReports::recovered, this, &RavuServer::clearSaveFailure);
}

// The server's own properties follow the coordinator's.
void RavuServer::connectPairingCoordinator() {
    PairingCoordinator* pairing = m_pairing.get();
    connect(pairing, &PairingCoordinator::pendingRequestChanged, this, &RavuServer::pendingPairRequestChanged);
    connect(pairing, &PairingCoordinator::pairingURIChanged, this, &RavuServer::pairingURIChanged);
    connect(pairing, &PairingCoordinator::noticeChanged, this, &RavuServer::pairingNoticeChanged);
    connect(pairing, &PairingCoordinator::endpointsChanged, this, &RavuServer::endpointsChanged);
    connect(pairing, &PairingCoordinator::statusReported, this, &RavuServer::setStatusMessage);
    connect(pairing, &PairingCoordinator::bringCompanionToFront, this, &RavuServer::bringCompanionToFront);
    // The window first: no datagram may open under the new key before it is empty.
    connect(pairing, &PairingCoordinator::secretReplaced, this, [this] {
        if (m_replayWindow) m_replayWindow->forget(*m_pairing->identity().secretData());
        if (m_udpListener) m_udpListener->setKey(*m_pairing->cipher());
    });
}

std::unique_ptr<VoiceDispatch> RavuServer::makeVoiceDispatch() {
    return std::make_unique<VoiceDispatch>(*m_injector, m_dictation,
                                           [this](RavuTransportChannel& channel, const RavuControlMessage& message) {
                                               m_sessions->send(channel, message);
                                           });
}

std::unique_ptr<ClipboardWatch> RavuServer::makeClipboardWatch() {
    return std::make_unique<ClipboardWatch>(
        ClipboardWatch::Links{m_services.injector.clipboard, m_services.injector.clock,
                              [this](const RavuControlMessage& message) { m_sessions->broadcast(message); },
                              [this] { return !m_sessions->isEmpty(); }},
        this);
}

// Frames and statuses go to the channel the subscriber's session holds when they are sent.
std::unique_ptr<ScreenRelay> RavuServer::makeScreenRelay() {
    return std::make_unique<ScreenRelay>(ScreenRelay::Links{
        m_services.screenStreamers, [this](const Uuid& sessionID) { return m_sessions->channelOf(sessionID); },
        [this](const RavuControlMessage& message) { return m_sessions->seal(message); }, m_services.telemetry});
}

void RavuServer::connectUSBBridge() {
    m_usbBridge->setOnAttachedCountChanged([relay = m_mainThread, this](std::int64_t count) {
        relay->post([this, count] { setAttachedUSBDeviceCount(static_cast<int>(count)); });
    });
    m_usbBridge->setOnUSBChannelOpened([relay = m_mainThread, this](std::shared_ptr<USBFileDescriptorChannel> channel) {
        relay->post([this, channel = std::move(channel)]() mutable { acceptUSBChannel(std::move(channel)); });
    });
}

}  // namespace ravu
