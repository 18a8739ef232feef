#include "app/Companion.h"

#include <QApplication>
#include <cstdlib>

#include "companion/ui/TrayIcon.h"
#include "companion/voice/engine/DictationEngineFactory.h"
#include "companion/voice/polish/LocalLLMPolisher.h"
#include "platform/Logging.h"
#include "platform/session/InstalledProgram.h"
#include "telemetry/RavuTelemetryDefaults.h"

namespace ravu {
namespace {

// Telemetry comes first, so the launch is recorded before anything else starts.
std::unique_ptr<RavuTelemetry> startTelemetry(PreferencesStore& preferences) {
    auto telemetry = std::make_unique<RavuTelemetry>(preferences);
    telemetry->configure(RavuTelemetryDefaults::postHogAPIKey(), RavuTelemetryDefaults::postHogHost(), {}, {}, "Linux");
    telemetry->track("app_open", "lifecycle");
    return telemetry;
}

// The server starts with the flags already read, and the monitor keeps them fresh from then on.
PermissionMonitor& started(PermissionMonitor& permissions) {
    permissions.setRunsInstalled(
        platform::isInstalledExecutable(QCoreApplication::applicationFilePath().toStdString()));
    permissions.refresh();
    permissions.startPolling();
    return permissions;
}

// Shuts the engine's local polisher down; `done` runs on the main thread once it has.
void shutDownLocalModel(DictationEngine& dictation, std::function<void()> done) {
    if (LocalLLMPolisher* polisher = dictation.localLLMPolisher()) {
        polisher->shutdown(std::move(done));
    } else {
        done();
    }
}

}  // namespace

Companion::Companion(const std::filesystem::path& preferencesFile, platform::HostDesktop desktop)
    : m_preferences(preferencesFile),
      m_telemetry(startTelemetry(m_preferences)),
      m_host(m_preferences, std::move(desktop)),
      m_dictation(makeDictationEngine(m_preferences, *m_host.workspace, *m_host.access)),
      m_permissions(*m_host.access, *m_host.loginItem, m_preferences),
      m_server(*m_dictation, started(m_permissions),
               {*m_telemetry, m_preferences, m_host.injector(), *m_host.advertiser, m_host.screenStreamers(),
                *m_host.sleepInhibitor, *m_host.powerSource}),
      m_shell(m_server,
              {*m_telemetry, m_preferences, *m_host.clipboard, m_clock,
               [this](std::function<void()> done) { shutDownLocalModel(*m_dictation, std::move(done)); }},
              {.useTray = ui::TrayIcon::isAvailable()}) {
    m_server.start();
    QObject::connect(&m_terminationSignals, &TerminationSignals::terminationRequested, &m_server, [this] {
        m_server.stop();
        QCoreApplication::quit();
    });
    // The shell makes its first window only once Qt Quick's renderer is chosen.
    m_renderer.decide([this] { m_shell.start(); });
}

Companion::~Companion() = default;

int Companion::run() {
    const int status = QApplication::exec();
    // The model's runtime may still be working, and cannot be destroyed safely then.
    if (!m_shell.terminate()) endWithoutDestructors(status);
    return status;
}

// Qt is about to exit(1) from inside the event loop; nothing may be drawn or waited for now.
void Companion::endOnLostDisplay() {
    qCWarning(lcApp) << "the display is gone; the companion saves what waits and ends";
    m_server.stop();
    endWithoutDestructors(1);
}

void Companion::endWithoutDestructors(int status) {
    m_telemetry.reset();
    std::_Exit(status);
}

}  // namespace ravu
