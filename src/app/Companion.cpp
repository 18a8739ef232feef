#include "app/Companion.h"

#include <QApplication>
#include <cstdlib>

#include "companion/ui/TrayIcon.h"
#include "core/support/XdgFolders.h"
#include "telemetry/RavuTelemetryDefaults.h"

namespace ravu {
namespace {

std::filesystem::path preferencesFile() {
    if (const auto file = PreferencesStore::defaultFile()) return *file;
    return privateFallbackFolder().value_or(std::filesystem::temp_directory_path()) / "defaults.json";
}

// Telemetry comes first, so the launch is recorded before anything else starts.
std::unique_ptr<RavuTelemetry> startTelemetry(PreferencesStore& preferences) {
    auto telemetry = std::make_unique<RavuTelemetry>(preferences);
    telemetry->configure(RavuTelemetryDefaults::postHogAPIKey(), RavuTelemetryDefaults::postHogHost(), {}, {}, "Linux");
    telemetry->track("app_open", "lifecycle");
    return telemetry;
}

// The server starts with the flags already read, and the monitor keeps them fresh from then on.
PermissionMonitor& started(PermissionMonitor& permissions) {
    permissions.refresh();
    permissions.startPolling();
    return permissions;
}

}  // namespace

Companion::Companion()
    : m_preferences(preferencesFile()),
      m_telemetry(startTelemetry(m_preferences)),
      m_polisher(LocalLLMPolisherEnvironment{m_preferences, *m_host.workspace, *m_host.access}),
      m_permissions(*m_host.access, *m_host.loginItem, m_preferences),
      m_server(m_dictation, started(m_permissions),
               {*m_telemetry, m_preferences, m_host.injector(), *m_host.advertiser}),
      m_shell(m_server,
              {*m_telemetry, m_preferences, *m_host.clipboard, m_clock,
               [this](std::function<void()> done) { m_polisher.shutdown(std::move(done)); }},
              {.useTray = ui::TrayIcon::isAvailable()}) {
    m_server.start();
    QObject::connect(&m_terminationSignals, &TerminationSignals::terminationRequested, &m_server, [this] {
        m_server.stop();
        QCoreApplication::quit();
    });
    m_shell.start();
}

Companion::~Companion() = default;

int Companion::run() {
    const int status = QApplication::exec();
    if (!m_shell.terminate()) {
        // The model's runtime is still working and cannot be destroyed safely. Hand the telemetry
        // its queued work (the flush just started included), then end without destructors.
        m_telemetry.reset();
        std::_Exit(status);
    }
    return status;
}

}  // namespace ravu
