#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "companion/input/InputInjector.h"
#include "companion/network/RavuTransportChannel.h"
#include "companion/network/TcpKeepAlive.h"
#include "companion/network/USBMuxBridge.h"
#include "companion/server/ConnectedClientInfo.h"
#include "companion/server/NonceReplayGuard.h"
#include "companion/server/PendingPairRequestInfo.h"
#include "companion/server/SaveReports.h"
#include "companion/server/ScreenRelay.h"
#include "companion/server/ServerFiles.h"
#include "core/protocol/ControlSettings.h"
#include "core/protocol/RavuControlMessage.h"
#include "core/protocol/ShortcutDeck.h"
#include "core/support/SerialQueue.h"

class QTcpServer;

namespace ravu {

class ClipboardWatch;
class CoalescedFileWriter;
class DictationEngine;
class KeepAwake;
class LeftButtonHold;
class MainThreadRelay;
class PairingCoordinator;
class PermissionMonitor;
class PreferencesStore;
class RavuTelemetry;
class ReplayWindowStore;
class SessionTable;
class UdpInputListener;
class VoiceDispatch;
namespace platform {
class PowerSource;
class ServiceAdvertiser;
class ServiceAdvertisement;
class SleepInhibitor;
}  // namespace platform

// Where the server listens and keeps its files. The defaults are the product's; tests choose
// free ports (0 takes any) and their own folders.
struct RavuServerOptions {
    std::filesystem::path supportFolder = ServerFiles::defaultSupportFolder();
    std::uint16_t tcpPort = RavuConstants::defaultTCPPort;
    std::uint16_t udpPort = RavuConstants::defaultUDPPort;
    std::string usbDaemonSocketPath = USBMuxProtocol::kDefaultSocketPath;
    USBMuxBridgeTimings usbTimings;
    // Read for the host's pretty name; `gethostname()` answers when it has none.
    std::filesystem::path machineInfoFile = "/etc/machine-info";
    // Connections that have neither sent a frame that opened nor the waiting pairing request.
    std::size_t maxUnprovenSessions = 32;
    std::chrono::milliseconds unprovenSessionTimeout{30000};
    // A client that left the network without closing ends within about 30 s, and what it held
    // goes up with its session.
    TcpKeepAlive tcpKeepAlive;
};

// What the server drives besides the engine and the permission monitor; all outlive it.
struct RavuServerServices {
    RavuTelemetry& telemetry;
    PreferencesStore& preferences;  // the user defaults
    InputInjector::Backends injector;
    platform::ServiceAdvertiser& advertiser;
    ScreenStreamerFactory screenStreamers;
    platform::SleepInhibitor& sleepInhibitor;
    platform::PowerSource& powerSource;
};

// The host's one server: its files, the TCP control listener with its DNS-SD advertisement, the
// UDP input listener, the USB bridge, and the router between the client sessions and what they
// ask for. It owns and wires its collaborators: the session table (sessions, their proof and
// their frames), the pairing coordinator (the identity, pairing requests, the pairing URI), the
// clipboard watch, the voice dispatch, the screen relay and keep-awake; it takes each message
// from the table and hands it to the collaborator that owns the case. Made once by main() and
// kept for the life of the process; the interface reads its properties and calls its operations.
//
// Thread: the main thread. Callbacks from other threads (USB tunnels, the bridge) are moved onto
// it and do nothing once the server is gone. Properties notify only on a real change; assigning
// `settings` or `keepMacAwake` runs its effects every time.
class RavuServer final : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("companion/permissions/PermissionMonitor.h")
    Q_MOC_INCLUDE("companion/voice/engine/DictationEngine.h")
    Q_PROPERTY(ravu::DictationEngine* dictation READ dictationObject CONSTANT)
    Q_PROPERTY(ravu::PermissionMonitor* permissions READ permissionsObject CONSTANT)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(quint16 tcpPort READ tcpPort NOTIFY tcpPortChanged)
    Q_PROPERTY(quint16 udpPort READ udpPort NOTIFY udpPortChanged)
    Q_PROPERTY(
        QList<ravu::ConnectedClientInfo> connectedClients READ connectedClientList NOTIFY connectedClientsChanged)
    Q_PROPERTY(int attachedUSBDeviceCount READ attachedUSBDeviceCount NOTIFY attachedUSBDeviceCountChanged)
    // A PendingPairRequestInfo, or null when nothing waits.
    Q_PROPERTY(QVariant pendingPairRequest READ pendingPairRequestValue NOTIFY pendingPairRequestChanged)
    Q_PROPERTY(QString pairingURI READ pairingURI WRITE setPairingURI NOTIFY pairingURIChanged)
    // Why nothing can pair, or that the devices paired before must pair again; empty when all is well.
    Q_PROPERTY(QString pairingNotice READ pairingNotice NOTIFY pairingNoticeChanged)
    Q_PROPERTY(QStringList endpoints READ endpoints NOTIFY endpointsChanged)
    Q_PROPERTY(bool hasTailscaleEndpoint READ hasTailscaleEndpoint NOTIFY endpointsChanged)
    // The number of tiles of the stored shortcut deck (0 without one).
    Q_PROPERTY(int syncedShortcutCount READ syncedShortcutCount NOTIFY shortcutDeckChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    // The DNS-SD advertisement: "starting", "advertised", "daemonNotRunning" or "failed", with a
    // short reason for "failed".
    Q_PROPERTY(QString advertisementState READ advertisementState NOTIFY advertisementChanged)
    Q_PROPERTY(QString advertisementProblem READ advertisementProblem NOTIFY advertisementChanged)
    Q_PROPERTY(bool keepMacAwake READ keepMacAwake WRITE setKeepMacAwake NOTIFY keepMacAwakeChanged)
    Q_PROPERTY(ravu::ControlSettings settings READ settings WRITE setSettings NOTIFY settingsChanged)

public:
    static constexpr const char* kKeepMacAwakeKey = "ravu.keepMacAwake.v1";
    static constexpr const char* kReadyStatus = "Ready for iPhone, iPad, Vision Pro, or Watch";
    // The settings and the deck are written at most this often; the latest record always lands.
    static constexpr std::chrono::milliseconds kSaveInterval{300};

    // Loads or creates the identity, loads the settings and the deck, builds the injector.
    // Opens no socket and starts nothing.
    RavuServer(DictationEngine& dictation, PermissionMonitor& permissions, RavuServerServices services,
               RavuServerOptions options = {}, QObject* parent = nullptr);
    ~RavuServer() override;

    InputInjector& injector() { return *m_injector; }
    DictationEngine& dictation() { return m_dictation; }
    PermissionMonitor& permissions() { return m_permissions; }
    // The same two objects for the views.
    DictationEngine* dictationObject() { return &m_dictation; }
    PermissionMonitor* permissionsObject() { return &m_permissions; }

    bool isRunning() const { return m_isRunning; }
    quint16 tcpPort() const { return m_tcpPort; }
    quint16 udpPort() const { return m_udpPort; }
    const std::vector<ConnectedClientInfo>& connectedClients() const { return m_connectedClients; }
    QList<ConnectedClientInfo> connectedClientList() const;
    int attachedUSBDeviceCount() const { return m_attachedUSBDeviceCount; }
    const std::optional<PendingPairRequestInfo>& pendingPairRequest() const;
    QVariant pendingPairRequestValue() const;
    QString pairingURI() const;
    void setPairingURI(const QString& uri);
    QString pairingNotice() const;
    QStringList endpoints() const;
    // True when an endpoint starts with "100." (the overlay network's range lies there).
    bool hasTailscaleEndpoint() const;
    const std::optional<ShortcutDeckSnapshot>& shortcutDeck() const { return m_shortcutDeck; }
    int syncedShortcutCount() const;
    QString statusMessage() const { return m_statusMessage; }
    QString advertisementState() const { return m_advertisementState; }
    QString advertisementProblem() const { return m_advertisementProblem; }
    bool keepMacAwake() const { return m_keepMacAwake; }
    void setKeepMacAwake(bool keepAwake);
    const ControlSettings& settings() const { return m_settings; }
    void setSettings(const ControlSettings& settings);

    // Called, besides the bringCompanionToFront signal, each time a pairing request starts waiting.
    void setOnIncomingPairRequest(std::function<void()> hook);

    // Stops first, so it is safe to call again.
    Q_INVOKABLE void start();
    // Closes every listener, session and tunnel, releases every held key and writes the settings
    // and the deck that wait.
    Q_INVOKABLE void stop();
    Q_INVOKABLE void approvePendingPairRequest();
    Q_INVOKABLE void rejectPendingPairRequest();
    // A new secret under the same host ID; every session is closed and must pair again.
    Q_INVOKABLE void resetPairingSecret();
    // A fresh payload (the addresses looked up again) as the pairing URI; an unusable secret keeps
    // the URI as it is, a payload that cannot be encoded empties it.
    Q_INVOKABLE void rebuildPairingURI();
    // The desktop's own touchpad settings copied into the settings, which then follow them.
    Q_INVOKABLE void syncMacTrackpadPrefs();

Q_SIGNALS:
    void isRunningChanged();
    void tcpPortChanged();
    void udpPortChanged();
    void connectedClientsChanged();
    void attachedUSBDeviceCountChanged();
    void pendingPairRequestChanged();
    void pairingURIChanged();
    void pairingNoticeChanged();
    void endpointsChanged();
    void statusMessageChanged();
    void advertisementChanged();
    void keepMacAwakeChanged();
    void settingsChanged();
    void shortcutDeckChanged();
    // A pairing request waits: the setup window should come to the front. Always queued.
    void bringCompanionToFront();

private:
    void setIsRunning(bool running);
    void setTcpPort(quint16 port);
    void setUdpPort(quint16 port);
    void setStatusMessage(const QString& text);
    // What the status line says while no client is connected: a waiting pairing request (the user
    // still has its code to compare), else what is wrong with the key, else ready.
    QString idleStatus() const;
    void setAttachedUSBDeviceCount(int count);
    void setConnectedClients(std::vector<ConnectedClientInfo> clients);

    // The collaborators and how they reach the server (RavuServerWiring.cpp).
    std::unique_ptr<SessionTable> makeSessionTable();
    std::unique_ptr<PairingCoordinator> makePairingCoordinator();
    std::unique_ptr<ClipboardWatch> makeClipboardWatch();
    std::unique_ptr<VoiceDispatch> makeVoiceDispatch();
    std::unique_ptr<ScreenRelay> makeScreenRelay();
    void connectPairingCoordinator();
    void connectUSBBridge();
    void makeFileWriters();
    void connectSaveReports();

    // Listeners (RavuServerListeners.cpp).
    bool startTCPListener();
    bool startUDPListener();
    void advertiseService();
    void setAdvertisementStatus(const QString& state, const QString& problem);
    void acceptTCPConnections();
    void acceptUSBChannel(std::shared_ptr<USBFileDescriptorChannel> channel);

    // What a session's messages and its end do (RavuServerDispatch.cpp, RavuServerGreeting.cpp).
    void dispatch(const RavuControlMessage& message, const Uuid& sessionID,
                  const std::shared_ptr<RavuTransportChannel>& channel);
    void dispatchInput(const RavuControlMessage& message, const std::string& owner);
    void handleHello(const ClientHello& hello, const Uuid& sessionID, RavuTransportChannel& channel);
    void endEarlierSessionsOf(const Uuid& clientID, const Uuid& sessionID);
    HostWelcome makeWelcome() const;
    void handleShortcutDeck(const ShortcutDeckSnapshot& deck, const Uuid& sessionID);
    void handleUpdateSettings(const ControlSettings& settings);
    void handleDatagramMessage(const Bytes& bytes);
    void sessionEnded(const Uuid& sessionID, bool awaitedPairing);
    // The input permission as clients see it (RavuServerPermissions.cpp).
    void tellInputRefused(const Uuid& sessionID, const RavuControlMessage& message);
    void tellInputPermissionChanged();

    // Settings, keep-awake and saves (RavuServerSettings.cpp).
    void runSettingsChain();
    void updateSleepAssertion();
    void saveSettings();
    void saveShortcutDeck(const ShortcutDeckSnapshot& deck);
    void showSaveFailure(const QString& text);
    void clearSaveFailure(const QString& text);

    DictationEngine& m_dictation;
    PermissionMonitor& m_permissions;
    RavuServerServices m_services;
    const RavuServerOptions m_options;

    bool m_isRunning = false;
    quint16 m_tcpPort;
    quint16 m_udpPort;
    std::vector<ConnectedClientInfo> m_connectedClients;
    // Greeted sessions told, since the input permission last changed, that input is not allowed.
    std::unordered_set<Uuid> m_toldInputRefused;
    int m_attachedUSBDeviceCount = 0;
    QString m_statusMessage;
    bool m_statusIsSaveFailure = false;
    QString m_statusUnderSaveFailure;  // put back once the save succeeds
    bool m_keepMacAwake = true;
    ControlSettings m_settings;
    std::optional<ShortcutDeckSnapshot> m_shortcutDeck;

    ServerFiles m_files;
    SaveReports m_saveReports;
    SerialQueue m_disk{"ravu-saves"};
    // Write on m_disk; flushed at stop() and when destroyed.
    std::unique_ptr<CoalescedFileWriter> m_settingsSaves;
    std::unique_ptr<CoalescedFileWriter> m_deckSaves;
    NonceReplayGuard m_replayGuard;  // shared by the control frames and the input datagrams
    // Kept across runs; declared before the listeners, whose reader thread feeds the guard.
    std::unique_ptr<ReplayWindowStore> m_replayWindow;
    // Declared before the coordinator, which ends sessions; its key is the coordinator's.
    std::unique_ptr<SessionTable> m_sessions;
    std::unique_ptr<PairingCoordinator> m_pairing;
    std::unique_ptr<InputInjector> m_injector;
    std::unique_ptr<LeftButtonHold> m_leftButton;
    std::unique_ptr<VoiceDispatch> m_voice;
    std::unique_ptr<ClipboardWatch> m_clipboard;
    std::unique_ptr<ScreenRelay> m_screenRelay;
    std::unique_ptr<KeepAwake> m_keepAwake;

    std::unique_ptr<QTcpServer> m_tcpListener;
    std::unique_ptr<platform::ServiceAdvertisement> m_advertisement;
    QString m_advertisementState = QStringLiteral("starting");
    QString m_advertisementProblem;
    std::uint64_t m_advertisementGeneration = 0;
    std::unique_ptr<UdpInputListener> m_udpListener;
    std::unique_ptr<USBMuxBridge> m_usbBridge;
    bool m_started = false;                         // between start() and stop(): only then is anything served or held
    std::shared_ptr<MainThreadRelay> m_mainThread;  // for the USB bridge's callbacks
};

}  // namespace ravu

Q_DECLARE_METATYPE(ravu::ControlSettings)
