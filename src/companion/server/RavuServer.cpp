#include "companion/server/RavuServer.h"

#include <QTcpServer>

#include "companion/input/TrackpadDefaults.h"
#include "companion/permissions/PermissionMonitor.h"
#include "companion/server/KeepAwake.h"
#include "companion/server/PeerEventLimiter.h"
#include "companion/server/UdpInputListener.h"
#include "companion/voice/engine/DictationEngine.h"
#include "companion/voice/streams/VoiceStreams.h"
#include "core/support/PreferencesStore.h"
#include "platform/Logging.h"
#include "platform/MainThreadRelay.h"
#include "platform/discovery/ServiceAdvertiser.h"
#include "telemetry/RavuTelemetry.h"

namespace ravu {
namespace {

using namespace std::chrono_literals;

QString readFailureStatus(const std::error_code& error) {
    return QStringLiteral("Cannot read %1: %2")
        .arg(QString::fromUtf8(ServerFiles::kIdentityFile), QString::fromStdString(error.message()));
}

}  // namespace

RavuServer::RavuServer(DictationEngine& dictation, PermissionMonitor& permissions, RavuServerServices services,
                       RavuServerOptions options, QObject* parent)
    : QObject(parent),
      m_dictation(dictation),
      m_permissions(permissions),
      m_services(services),
      m_options(std::move(options)),
      m_mainThread(std::make_shared<MainThreadRelay>(this)),
      m_tcpPort(m_options.tcpPort),
      m_udpPort(m_options.udpPort),
      m_statusMessage(QStringLiteral("Starting\u2026")),
      m_files(m_options.supportFolder),
      m_rejectedFrameReports(std::make_unique<PeerEventLimiter>(
          1s, [clock = &m_services.injector.clock] { return clock->monotonicNow(); })) {
    m_usbBridge = std::make_unique<USBMuxBridge>(RavuConstants::usbListenPort, m_options.usbDaemonSocketPath,
                                                 m_options.usbTimings);
    connectUSBBridge();

    m_settings = m_files.loadSettings();
    if (m_settings.matchMacTrackpadPrefs) {
        TrackpadDefaults::applySystemDefaults(m_settings, m_services.injector.systemPreferences);
    }
    auto identity = m_files.loadOrCreateIdentity();
    m_identity = identity.identity;
    if (identity.unreadable) {
        m_identityUnreadable = true;
        m_statusMessage = readFailureStatus(identity.unreadable);
        qCCritical(lcNetwork, "%s is unreadable (%s); the server will not listen", ServerFiles::kIdentityFile,
                   identity.unreadable.message().c_str());
    }
    m_shortcutDeck = m_files.loadShortcutDeck();
    m_keepMacAwake = m_services.preferences.boolValue(kKeepMacAwakeKey).value_or(true);

    m_injector = std::make_unique<InputInjector>(m_settings, m_services.injector);
    m_cipher = std::make_unique<RavuCipher>(*m_identity.secretData());
    m_voice = std::make_unique<VoiceStreams>(
        *m_injector, m_dictation,
        [this](RavuTransportChannel& channel, const RavuControlMessage& message) { send(channel, message); });
    m_injector->onScreenshotCopiedToClipboard = [this](std::int64_t count) { handleScreenshotCopied(count); };
    m_keepAwake = std::make_unique<KeepAwake>(
        KeepAwake::Backends{m_services.sleepInhibitor, m_services.powerSource, m_services.injector.clock}, this);
    m_screenRelay = makeScreenRelay();
    rebuildPairingURI();
}

RavuServer::~RavuServer() {
    // Callbacks still on their way from other threads find nobody from here on.
    m_mainThread->detach();
    m_usbBridge.reset();
    m_injector->onScreenshotCopiedToClipboard = {};
}

void RavuServer::start() {
    stop();
    if (!hasUsableIdentity()) return;  // the read failure stays in the status text
    m_started = true;
    const bool tcpListening = startTCPListener();
    const bool udpListening = startUDPListener();
    startUSBBridge();
    setIsRunning(tcpListening && udpListening);
    if (m_isRunning) setStatusMessage(QString::fromUtf8(kReadyStatus));
    m_services.telemetry.track("mac_server_started", "companion",
                               {{"accessibility_granted", m_permissions.accessibilityGranted()},
                                {"screen_recording_granted", m_permissions.screenRecordingGranted()}});
    rebuildPairingURI();
    updateSleepAssertion();
    if (m_settings.dictationMode == DictationEngineMode::localWhisper && m_dictation.loadState().isIdle()) {
        m_dictation.preloadSelectedModel();
    }
}

void RavuServer::stop() {
    // First, so that the sessions ending below leave the status text alone.
    setIsRunning(false);
    m_advertisement.reset();
    ++m_advertisementGeneration;  // what the old advertisement still reports is out of date
    m_tcpListener.reset();
    m_udpListener.reset();
    m_started = false;
    m_usbBridge->stop();
    setAttachedUSBDeviceCount(0);
    endAllSessions();
    m_voice->dropAllStreams();
    m_clipboardPoll.reset();
    m_keepAwake->stop();
    stopScreenStream();
    m_injector->releaseAll();
}

QList<ConnectedClientInfo> RavuServer::connectedClientList() const {
    return QList<ConnectedClientInfo>(m_connectedClients.begin(), m_connectedClients.end());
}

QVariant RavuServer::pendingPairRequestValue() const {
    return m_pendingPairRequest ? QVariant::fromValue(*m_pendingPairRequest) : QVariant();
}

bool RavuServer::hasTailscaleEndpoint() const {
    return std::any_of(m_endpoints.begin(), m_endpoints.end(),
                       [](const QString& endpoint) { return endpoint.startsWith(QStringLiteral("100.")); });
}

int RavuServer::syncedShortcutCount() const {
    return m_shortcutDeck ? static_cast<int>(m_shortcutDeck->tiles.size()) : 0;
}

void RavuServer::setIsRunning(bool running) {
    if (running == m_isRunning) return;
    m_isRunning = running;
    Q_EMIT isRunningChanged();
}

void RavuServer::setTcpPort(quint16 port) {
    if (port == m_tcpPort) return;
    m_tcpPort = port;
    Q_EMIT tcpPortChanged();
}

void RavuServer::setUdpPort(quint16 port) {
    if (port == m_udpPort) return;
    m_udpPort = port;
    Q_EMIT udpPortChanged();
}

void RavuServer::setStatusMessage(const QString& text) {
    if (text == m_statusMessage) return;
    m_statusMessage = text;
    Q_EMIT statusMessageChanged();
}

void RavuServer::setAttachedUSBDeviceCount(int count) {
    if (count == m_attachedUSBDeviceCount) return;
    m_attachedUSBDeviceCount = count;
    Q_EMIT attachedUSBDeviceCountChanged();
}

void RavuServer::setPendingPairRequest(std::optional<PendingPairRequestInfo> request) {
    if (request == m_pendingPairRequest) return;
    m_pendingPairRequest = std::move(request);
    Q_EMIT pendingPairRequestChanged();
}

void RavuServer::setConnectedClients(std::vector<ConnectedClientInfo> clients) {
    if (clients == m_connectedClients) return;
    m_connectedClients = std::move(clients);
    Q_EMIT connectedClientsChanged();
}

void RavuServer::setEndpoints(const QStringList& endpoints) {
    if (endpoints == m_endpoints) return;
    m_endpoints = endpoints;
    Q_EMIT endpointsChanged();
}

void RavuServer::setPairingURI(const QString& uri) {
    if (uri == m_pairingURI) return;
    m_pairingURI = uri;
    Q_EMIT pairingURIChanged();
}

void RavuServer::setKeepMacAwake(bool keepAwake) {
    if (keepAwake != m_keepMacAwake) {
        m_keepMacAwake = keepAwake;
        Q_EMIT keepMacAwakeChanged();
    }
    m_services.preferences.setBool(kKeepMacAwakeKey, keepAwake);
    updateSleepAssertion();
}

void RavuServer::setSettings(const ControlSettings& settings) {
    if (!(settings == m_settings)) {
        m_settings = settings;
        Q_EMIT settingsChanged();
    }
    runSettingsChain();
}

}  // namespace ravu
