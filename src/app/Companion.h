#pragma once

#include <memory>

#include "app/DisplayLossWatch.h"
#include "app/HostBackends.h"
#include "app/QuickRendererChoice.h"
#include "app/TerminationSignals.h"
#include "companion/permissions/PermissionMonitor.h"
#include "companion/server/RavuServer.h"
#include "companion/ui/ApplicationShell.h"
#include "companion/ui/ShellClock.h"
#include "companion/voice/engine/DictationEngine.h"
#include "core/support/PreferencesStore.h"
#include "telemetry/RavuTelemetry.h"

namespace ravu {

// The running companion: telemetry, the desktop's facilities, the engines, the server and the
// interface, made and started in the order the product starts them, and ended by the interface's
// Quit, by SIGINT/SIGTERM, or by the loss of its display. Main thread; needs the QApplication.
class Companion {
public:
    Companion(const std::filesystem::path& preferencesFile, platform::HostDesktop desktop);
    ~Companion();

    // A later launch of the application asked for the window.
    void reopen() { m_shell.handleReopen(); }
    // Runs the event loop, then the termination work; returns the exit status. When the local
    // model is still busy after the wait, the process ends here without destroying it.
    int run();

private:
    // The server's end as a quit does it, then the process's without destructors.
    [[noreturn]] void endOnLostDisplay();
    // Hands the telemetry its queued work, then ends without destructors.
    [[noreturn]] void endWithoutDestructors(int status);

    PreferencesStore m_preferences;
    std::unique_ptr<RavuTelemetry> m_telemetry;
    HostBackends m_host;
    std::unique_ptr<DictationEngine> m_dictation;
    PermissionMonitor m_permissions;
    RavuServer m_server;
    ui::SystemShellClock m_clock;
    ui::ApplicationShell m_shell;
    QuickRendererChoice m_renderer;
    TerminationSignals m_terminationSignals;
    DisplayLossWatch m_displayLoss{[this] { endOnLostDisplay(); }};
};

}  // namespace ravu
