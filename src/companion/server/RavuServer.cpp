/*
 * Builds, starts and stops the host server and publishes its state as Qt properties. The
 * constructor loads the files and wires the collaborators without listening; start() runs a full
 * stop() before it opens the listeners, and stop() closes the ways in before it ends sessions,
 * releases input and writes what waits. Pairing state is forwarded to the coordinator, while the
 * setters for the server's own state signal only when a value differs.
 */
#include "companion/server/RavuServer.h"

#include <QTcpServer>

#include "companion/input/TrackpadDefaults.h"
#include "companion/permissions/PermissionMonitor.h"
#include "companion/server/ClipboardWatch.h"
#include "companion/server/CoalescedFileWriter.h"
#include "companion/server/KeepAwake.h"
#include "companion/server/LeftButtonHold.h"
#include "companion/server/PairingCoordinator.h"
#include "companion/server/ReplayWindowStore.h"
#include "companion/server/SessionTable.h"
#include "companion/server/UdpInputListener.h"
#include "companion/voice/engine/DictationEngine.h"
#include "companion/voice/streams/VoiceDispatch.h"
#include "core/support/PreferencesStore.h"
#include "platform/MainThreadRelay.h"
#include "platform/discovery/ServiceAdvertiser.h"
#include "telemetry/RavuTelemetry.h"

namespace ravu {

// The initialisers read m_options, not the parameter, which has been moved from by then. That
// works because m_options is declared before the ports and the files in the class.
RavuServer::RavuServer(DictationEngine& dictation, PermissionMonitor& permissions, RavuServerServices services,
                       RavuServerOptions options, QObject* parent)
    : QObject(parent),
      m_dictation(dictation),
      m_permissions(permissions),
      m_services(services),
      m_options(std::move(options)),
      m_tcpPort(m_options.tcpPort),
      m_udpPort(m_options.udpPort),
      m_statusMessage(QStringLiteral("Starting\u2026")),
      m_files(m_options.supportFolder),
      m_mainThread(std::make_shared<MainThreadRelay>(this)) {
    m_usbBridge = std::make_unique<USBMuxBridge>(RavuConstants::usbListenPort, m_options.usbDaemonSocketPath,
                                                 m_options.usbTimings);
    connectUSBBridge();
    connectSaveReports();

    m_files.removeStaleTemporaryFiles();
    m_settings = m_files.loadSettings();
    // Done before the injector is built below, so it starts with the desktop's values where the
    // settings follow them.
    if (m_settings.matchMacTrackpadPrefs) {
        TrackpadDefaults::applySystemDefaults(m_settings, m_services.injector.systemPreferences);
    }
    m_shortcutDeck = m_files.loadShortcutDeck();
    // Without a stored preference the machine is kept awake.
    m_keepMacAwake = m_services.preferences.boolValue(kKeepMacAwakeKey).value_or(true);
    makeFileWriters();

    m_sessions = makeSessionTable();
    m_pairing = makePairingCoordinator();  // loads or creates the identity, builds the pairing URI
    if (!m_pairing->notice().isEmpty()) setStatusMessage(m_pairing->notice());
    // The dereference of secretData() below rests on this check. Without a usable key
    // m_replayWindow stays null, which stop() tests for.
    if (m_pairing->hasUsableIdentity()) {
        m_replayWindow = std::make_unique<ReplayWindowStore>(
            m_replayGuard, m_files.folder(), *m_pairing->identity().secretData(), m_services.injector.clock);
    }
    connectPairingCoordinator();
    m_injector = std::make_unique<InputInjector>(m_settings, m_services.injector);
    m_leftButton = std::make_unique<LeftButtonHold>(*m_injector);
    m_voice = makeVoiceDispatch();
    m_clipboard = makeClipboardWatch();
    // Reaches m_clipboard through the server, so the destructor has to clear it: the clipboard
    // watch is declared after the injector and is therefore destroyed before it.
    m_injector->onScreenshotCopiedToClipboard = [this](std::int64_t count) { m_clipboard->screenshotCopied(count); };
    m_keepAwake = std::make_unique<KeepAwake>(
        KeepAwake::Backends{m_services.sleepInhibitor, m_services.powerSource, m_services.injector.clock}, this);
    m_screenRelay = makeScreenRelay();
    connect(&m_permissions, &PermissionMonitor::accessibilityGrantedChanged, this,
            [this] { tellInputPermissionChanged(); });
}

RavuServer::~RavuServer() {
    // While everything their results are told to still lives.
    m_settingsSaves->flush();
    m_deckSaves->flush();
    // Callbacks still on their way from other threads find nobody from here on.
    m_mainThread->detach();
    m_usbBridge.reset();
    m_injector->onScreenshotCopiedToClipboard = {};
}

void RavuServer::start() {
    stop();
    // stop() has already run, so a server without a usable key is left fully stopped.
    if (!m_pairing->hasUsableIdentity()) return;  // the read failure stays in the status text
    m_started = true;
    // Both results are stored before they are combined; calling the two inside the && would skip
    // UDP whenever TCP failed.
    const bool tcpListening = startTCPListener();
    const bool udpListening = startUDPListener();
    m_usbBridge->start();
    // Running means that both listeners are up. The USB bridge starts either way, and on a failure
    // the idle text is not put over the status.
    setIsRunning(tcpListening && udpListening);
    if (m_isRunning) setStatusMessage(idleStatus());
    m_services.telemetry.track("mac_server_started", "companion",
                               {{"accessibility_granted", m_permissions.accessibilityGranted()},
                                {"screen_recording_granted", m_permissions.screenRecordingGranted()}});
    m_pairing->rebuildPairingURI();
    updateSleepAssertion();
    // Preloads only for the local engine and only while its load state is idle, so a restart does
    // not begin a second load.
    if (m_settings.dictationMode == DictationEngineMode::localWhisper && m_dictation.loadState().isIdle()) {
        m_dictation.preloadSelectedModel();
    }
}

void RavuServer::stop() {
    // First, so that the sessions ending below leave the status text alone.
    setIsRunning(false);
    // Withdrawn before the listener closes, so the service is not advertised on a port that no
    // longer answers.
    m_advertisement.reset();
    ++m_advertisementGeneration;  // what the old advertisement still reports is out of date
    m_tcpListener.reset();
    m_udpListener.reset();
    m_started = false;
    m_usbBridge->stop();
    setAttachedUSBDeviceCount(0);
    m_sessions->endAll(SessionTable::EndReason::stop);
    m_voice->dropAllStreams();
    m_clipboard->stop();
    m_keepAwake->stop();
    m_screenRelay->stop();
    // Comes after the listeners and sessions are gone, so no client input can press a key again
    // once everything is released.
    m_injector->releaseAll();
    // A change made within the last save interval may still be waiting; flushing writes it now.
    m_settingsSaves->flush();
    m_deckSaves->flush();
    // Saved after the listeners have closed, so the record includes what the last datagrams added.
    if (m_replayWindow) m_replayWindow->saveNow();
}

void RavuServer::approvePendingPairRequest() { m_pairing->approve(); }
void RavuServer::rejectPendingPairRequest() { m_pairing->reject(); }
void RavuServer::resetPairingSecret() { m_pairing->resetSecret(); }
void RavuServer::rebuildPairingURI() { m_pairing->rebuildPairingURI(); }

QList<ConnectedClientInfo> RavuServer::connectedClientList() const {
    return QList<ConnectedClientInfo>(m_connectedClients.begin(), m_connectedClients.end());
}

const std::optional<PendingPairRequestInfo>& RavuServer::pendingPairRequest() const {
    return m_pairing->pendingRequest();
}

QVariant RavuServer::pendingPairRequestValue() const {
    const auto& request = pendingPairRequest();
    return request ? QVariant::fromValue(*request) : QVariant();
}

QString RavuServer::pairingURI() const { return m_pairing->pairingURI(); }
void RavuServer::setPairingURI(const QString& uri) { m_pairing->setPairingURI(uri); }
QStringList RavuServer::endpoints() const { return m_pairing->endpoints(); }
QString RavuServer::pairingNotice() const { return m_pairing->notice(); }

bool RavuServer::hasTailscaleEndpoint() const {
    // endpoints() returns a new list, so begin() and end() must come from one named copy.
    const QStringList shown = endpoints();
    return std::any_of(shown.begin(), shown.end(),
                       [](const QString& endpoint) { return endpoint.startsWith(QStringLiteral("100.")); });
}

void RavuServer::setOnIncomingPairRequest(std::function<void()> hook) {
    m_pairing->setOnIncomingRequest(std::move(hook));
}

int RavuServer::syncedShortcutCount() const {
    return m_shortcutDeck ? static_cast<int>(m_shortcutDeck->tiles.size()) : 0;
}

void RavuServer::setIsRunning(bool running) {
    // Keeps the stop() inside start() from signalling when the server was not running.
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
    // Cleared even when the text is unchanged: any ordinary status takes over from a save failure,
    // so the line no longer counts as one.
    m_statusIsSaveFailure = false;
    if (text == m_statusMessage) return;
    m_statusMessage = text;
    Q_EMIT statusMessageChanged();
}

QString RavuServer::idleStatus() const {
    if (const auto& request = m_pairing->pendingRequest()) return request->statusText();
    const QString notice = m_pairing->notice();
    return notice.isEmpty() ? QString::fromUtf8(kReadyStatus) : notice;
}

void RavuServer::setAttachedUSBDeviceCount(int count) {
    if (count == m_attachedUSBDeviceCount) return;
    m_attachedUSBDeviceCount = count;
    Q_EMIT attachedUSBDeviceCountChanged();
}

void RavuServer::setConnectedClients(std::vector<ConnectedClientInfo> clients) {
    // Compares the lists element by element, so a change in order alone also counts as a change.
    if (clients == m_connectedClients) return;
    m_connectedClients = std::move(clients);
    Q_EMIT connectedClientsChanged();
}

}  // namespace ravu
