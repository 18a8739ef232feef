#include <QGuiApplication>
#include <cstdlib>

#include "app/HostBackends.h"
#include "app/LocalLLMBenchmark.h"
#include "app/TerminationSignals.h"
#include "companion/permissions/PermissionMonitor.h"
#include "companion/server/RavuServer.h"
#include "companion/voice/DictationEngineFactory.h"
#include "core/support/PreferencesStore.h"
#include "core/support/XdgFolders.h"
#include "telemetry/RavuTelemetry.h"
#include "telemetry/RavuTelemetryDefaults.h"

namespace {

// Without a display server there is nothing to draw on; run headless instead of failing.
void chooseOffscreenWithoutDisplay() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

std::filesystem::path preferencesFile() {
    if (const auto file = ravu::PreferencesStore::defaultFile()) return *file;
    return ravu::privateFallbackFolder().value_or(std::filesystem::temp_directory_path()) / "defaults.json";
}

void recordAppOpen(ravu::RavuTelemetry& telemetry) {
    telemetry.configure(ravu::RavuTelemetryDefaults::postHogAPIKey(), ravu::RavuTelemetryDefaults::postHogHost(), {},
                        {}, "Linux");
    telemetry.track("app_open", "lifecycle");
}

}  // namespace

int main(int argc, char* argv[]) {
    if (ravu::isLocalLLMBenchmarkRun(argc, argv)) return ravu::runLocalLLMBenchmark(argc, argv, preferencesFile());
    const bool signalsBlocked = ravu::TerminationSignals::blockInProcess();
    chooseOffscreenWithoutDisplay();

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Ravu"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.ravu.companion"));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    ravu::PreferencesStore preferences(preferencesFile());
    ravu::RavuTelemetry telemetry(preferences);
    recordAppOpen(telemetry);

    ravu::HostBackends host;
    const std::unique_ptr<ravu::DictationEngine> dictation =
        ravu::makeDictationEngine(preferences, *host.workspace, *host.access);
    ravu::PermissionMonitor permissions(*host.access, *host.loginItem, preferences);
    permissions.refresh();
    permissions.startPolling();
    ravu::RavuServer server(
        *dictation, permissions,
        {telemetry, preferences, host.injector(), *host.advertiser, *host.sleepInhibitor, *host.powerSource});
    server.start();

    ravu::TerminationSignals terminationSignals;
    if (!signalsBlocked) qWarning("termination signals could not be blocked; SIGINT/SIGTERM end the process at once");
    QObject::connect(&terminationSignals, &ravu::TerminationSignals::terminationRequested, &app, [&server] {
        server.stop();
        QGuiApplication::quit();
    });
    const int status = QGuiApplication::exec();
    telemetry.flush();
    return status;
}
