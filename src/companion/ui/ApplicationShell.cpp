#include "companion/ui/ApplicationShell.h"

#include <QCoreApplication>

#include "companion/permissions/PermissionMonitor.h"
#include "companion/server/RavuServer.h"
#include "companion/ui/BoundedShutdown.h"
#include "companion/ui/DesktopPowerSettings.h"
#include "companion/ui/SettingsWindow.h"
#include "companion/ui/TrayIcon.h"
#include "companion/ui/TrayPopover.h"
#include "companion/ui/TraySymbol.h"
#include "companion/ui/UiModule.h"
#include "telemetry/RavuTelemetry.h"

namespace ravu::ui {

ApplicationShell::ApplicationShell(RavuServer& server, ApplicationShellServices services,
                                   ApplicationShellOptions options, QObject* parent)
    : QObject(parent),
      m_server(server),
      m_services(std::move(services)),
      m_options(options),
      m_desktop(options.followDesktopPortal),
      m_appearance(m_services.preferences, m_desktop),
      m_settings(server),
      m_actions({.openSetupWindow = [this] { openSetupWindow(); },
                 .closePopover =
                     [this] {
                         if (m_popover) m_popover->hide();
                     },
                 .copyDiagnostics = [this] { copyDiagnostics(); },
                 .quit = [this] { quit(); },
                 .supportID = [this] { return QString::fromStdString(m_services.telemetry.supportID()); },
                 .openPowerSettings = [] { openPowerSettings(); }},
                options.useTray),
      m_diagnostics(m_services.telemetry, m_services.clipboard),
      m_pairingLink(server, m_services.clipboard, m_services.clock),
      m_pairingCode(m_services.clock),
      m_discovery(server),
      m_dictationPanel(server.dictation()),
      m_speechEngine(server),
      m_powerMode(server),
      m_trackpad(server),
      m_delegate(m_services.clock, [this] { m_services.telemetry.flush(); }),
      m_firstRun(m_services.preferences) {
    prepareQmlEngine(m_engine);
    m_window = std::make_unique<SettingsWindow>(m_engine, windowProperties());
    connect(m_window.get(), &SettingsWindow::contentAppeared, this,
            [this] { m_firstRun.windowAppeared(m_server.permissions().accessibilityGranted()); });
    connect(m_window.get(), &SettingsWindow::closed, this, &ApplicationShell::windowClosed);
    // Queued: the window comes forward after the server's pairing-request handling has returned.
    connect(&server, &RavuServer::bringCompanionToFront, &m_delegate, &ApplicationDelegate::openForPairRequest,
            Qt::QueuedConnection);
    if (m_options.useTray) createTray();
}

ApplicationShell::~ApplicationShell() { m_server.setOnIncomingPairRequest({}); }

QVariantMap ApplicationShell::popoverProperties() {
    return {{QStringLiteral("server"), QVariant::fromValue<QObject*>(&m_server)},
            {QStringLiteral("shell"), QVariant::fromValue<QObject*>(&m_actions)},
            {QStringLiteral("appearance"), QVariant::fromValue<QObject*>(&m_appearance)},
            {QStringLiteral("speechEngine"), QVariant::fromValue<QObject*>(&m_speechEngine)}};
}

QVariantMap ApplicationShell::windowProperties() {
    QVariantMap properties = popoverProperties();
    properties.insert(QStringLiteral("settings"), QVariant::fromValue<QObject*>(&m_settings));
    properties.insert(QStringLiteral("pairingLink"), QVariant::fromValue<QObject*>(&m_pairingLink));
    properties.insert(QStringLiteral("pairingCode"), QVariant::fromValue<QObject*>(&m_pairingCode));
    properties.insert(QStringLiteral("discovery"), QVariant::fromValue<QObject*>(&m_discovery));
    properties.insert(QStringLiteral("dictationPanel"), QVariant::fromValue<QObject*>(&m_dictationPanel));
    properties.insert(QStringLiteral("powerMode"), QVariant::fromValue<QObject*>(&m_powerMode));
    properties.insert(QStringLiteral("trackpad"), QVariant::fromValue<QObject*>(&m_trackpad));
    return properties;
}

void ApplicationShell::createTray() {
    m_tray = std::make_unique<TrayIcon>();
    m_popover = std::make_unique<TrayPopover>(m_engine, popoverProperties());
    connect(m_tray.get(), &TrayIcon::clicked, m_popover.get(), &TrayPopover::toggle);
    connect(&m_server, &RavuServer::pendingPairRequestChanged, this, &ApplicationShell::updateTraySymbol);
    connect(&m_server, &RavuServer::connectedClientsChanged, this, &ApplicationShell::updateTraySymbol);
    connect(&m_desktop, &DesktopColorScheme::prefersDarkChanged, this,
            [this] { m_tray->setDarkPanel(m_desktop.prefersDark()); });
    m_tray->setDarkPanel(m_desktop.prefersDark());
    updateTraySymbol();
}

void ApplicationShell::updateTraySymbol() {
    m_tray->setSymbol(traySymbolName(m_server.pendingPairRequest().has_value(), !m_server.connectedClients().empty()));
}

void ApplicationShell::start() {
    m_delegate.setOpenSetupWindow([this] { openSetupWindow(); });
    m_delegate.setOnWillTerminate([this] {
        m_localModelShutDownInTime =
            runShutdownWithin(m_services.shutdownLocalModel, m_options.localModelShutdownLimit);
    });
    m_server.setOnIncomingPairRequest([this] { m_delegate.openForPairRequest(); });
    if (!m_tray) {
        openSetupWindow();
        return;
    }
    m_tray->show();
    m_firstRun.openAtLaunchIfNeeded(m_server.permissions().accessibilityGranted(), m_services.clock, this,
                                    [this] { openSetupWindow(); });
}

void ApplicationShell::handleReopen() { m_delegate.handleReopen(); }

bool ApplicationShell::terminate() {
    m_delegate.applicationWillTerminate();
    return m_localModelShutDownInTime;
}

void ApplicationShell::openSetupWindow() {
    if (m_popover) m_popover->hide();
    m_window->open();
}

void ApplicationShell::windowClosed() {
    m_pairingCode.hide();
    // Without a tray nothing would be left to reach the companion by.
    if (!m_tray) quit();
}

void ApplicationShell::copyDiagnostics() {
    const PermissionMonitor& permissions = m_server.permissions();
    m_diagnostics.copy(diagnosticContext(permissions.accessibilityGranted(), permissions.screenRecordingGranted(),
                                         static_cast<int>(m_server.connectedClients().size()),
                                         rawValue(m_server.settings().dictationMode)));
}

void ApplicationShell::quit() {
    m_server.stop();
    QCoreApplication::quit();
}

}  // namespace ravu::ui
