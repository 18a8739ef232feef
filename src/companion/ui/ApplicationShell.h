#pragma once

#include <QObject>
#include <QQmlEngine>
#include <chrono>
#include <functional>
#include <memory>

#include "companion/ui/AppearanceSetting.h"
#include "companion/ui/ApplicationDelegate.h"
#include "companion/ui/DesktopColorScheme.h"
#include "companion/ui/DiagnosticsCopier.h"
#include "companion/ui/DictationPanel.h"
#include "companion/ui/DiscoveryStatus.h"
#include "companion/ui/FirstRunSetup.h"
#include "companion/ui/PairingCodeReveal.h"
#include "companion/ui/PairingLink.h"
#include "companion/ui/PowerModeChoice.h"
#include "companion/ui/ServerSettings.h"
#include "companion/ui/ShellActions.h"
#include "companion/ui/SpeechEngineStatus.h"
#include "companion/ui/TrackpadChoices.h"

namespace ravu {
class PreferencesStore;
class RavuServer;
class RavuTelemetry;
namespace platform {
class Clipboard;
}
}  // namespace ravu

namespace ravu::ui {
class SettingsWindow;
class ShellClock;
class TrayIcon;
class TrayPopover;

// What the shell drives besides the server; all outlive it.
struct ApplicationShellServices {
    RavuTelemetry& telemetry;
    PreferencesStore& preferences;  // the user defaults
    platform::Clipboard& clipboard;
    ShellClock& clock;
    // Starts shutting the local model down; `done` runs on the main thread once it has.
    std::function<void(std::function<void()> done)> shutdownLocalModel;
};

struct ApplicationShellOptions {
    bool useTray = false;             // the desktop has a tray host
    bool followDesktopPortal = true;  // ask the settings portal for the colour scheme
    std::chrono::milliseconds localModelShutdownLimit{2000};
};

// The interface around the server: the tray item with its popover (or, without a tray host, the
// window at start, whose closing then quits), the setup and settings window, and what the
// application does on a pairing request, on a second launch and at termination. Main thread;
// needs a QApplication.
class ApplicationShell final : public QObject {
    Q_OBJECT
public:
    ApplicationShell(RavuServer& server, ApplicationShellServices services, ApplicationShellOptions options,
                     QObject* parent = nullptr);
    ~ApplicationShell() override;

    // Shows the tray item and opens the window when first-run setup asks for it, or, without a
    // tray, opens the window now. From here on pairing requests and reopens show the window.
    void start();
    // A later launch of the application asked for the window.
    void handleReopen();
    // Shuts the local model down, waiting for it at most the limit with the event loop running,
    // then starts the telemetry flush. False when the model was still busy at the limit.
    bool terminate();

    SettingsWindow& window() { return *m_window; }
    TrayIcon* trayIcon() { return m_tray.get(); }
    TrayPopover* popover() { return m_popover.get(); }
    AppearanceSetting& appearance() { return m_appearance; }

private:
    QVariantMap popoverProperties();
    QVariantMap windowProperties();
    void openSetupWindow();
    void windowClosed();
    void copyDiagnostics();
    void quit();
    void createTray();
    void updateTraySymbol();

    RavuServer& m_server;
    ApplicationShellServices m_services;
    ApplicationShellOptions m_options;
    DesktopColorScheme m_desktop;
    AppearanceSetting m_appearance;
    ServerSettings m_settings;
    ShellActions m_actions;
    DiagnosticsCopier m_diagnostics;
    PairingLink m_pairingLink;
    PairingCodeReveal m_pairingCode;
    DiscoveryStatus m_discovery;
    DictationPanel m_dictationPanel;
    SpeechEngineStatus m_speechEngine;
    PowerModeChoice m_powerMode;
    TrackpadChoices m_trackpad;
    ApplicationDelegate m_delegate;
    FirstRunSetup m_firstRun;
    bool m_localModelShutDownInTime = true;
    QQmlEngine m_engine;  // before the views, which it must outlive
    std::unique_ptr<SettingsWindow> m_window;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<TrayPopover> m_popover;
};

}  // namespace ravu::ui
