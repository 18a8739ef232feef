#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "app/Companion.h"
#include "app/DesktopChoice.h"
#include "app/LocalLLMBenchmark.h"
#include "app/QuickRendererChoice.h"
#include "app/TerminationSignals.h"
#include "companion/ui/ApplicationIcon.h"
#include "companion/ui/SingleInstance.h"
#include "core/support/PreferencesStore.h"
#include "core/support/XdgFolders.h"
#include "platform/Logging.h"

namespace {

// The session's own display first; where its Qt plugin is missing or fails (or there is no
// display at all), offscreen: the companion then runs without windows instead of aborting.
// True when the platform was chosen here, not by QT_QPA_PLATFORM.
bool chooseQtPlatform(const ravu::platform::HostDesktop& desktop, const ravu::DesktopEnvironment& environment) {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return false;
    qputenv("QT_QPA_PLATFORM", ravu::qtPlatformsFor(desktop, environment));
    return true;
}

void reportQtPlatform(const ravu::DesktopEnvironment& environment, bool chosenHere) {
    const QString platform = QGuiApplication::platformName();
    const bool hasDisplay = !environment.display.empty() || !environment.waylandDisplay.empty();
    if (platform == QStringLiteral("offscreen") && hasDisplay && chosenHere) {
        qCWarning(ravu::lcApp,
                  "no Qt platform plugin could show windows on this session's display: running "
                  "offscreen, without windows (install qt6-wayland for Wayland)");
    } else {
        qCInfo(ravu::lcApp, "Qt platform: %s", qPrintable(platform));
    }
}

std::filesystem::path preferencesFile() {
    if (const auto file = ravu::PreferencesStore::defaultFile()) return *file;
    return ravu::privateFallbackFolder().value_or(std::filesystem::temp_directory_path()) / "defaults.json";
}

struct InstanceClaim {
    bool otherInstanceReopened = false;  // this launch has nothing more to do
    std::unique_ptr<ravu::ui::SingleInstance> guard;
};

InstanceClaim claimInstance() {
    using ravu::ui::SingleInstance;
    const auto path = SingleInstance::defaultSocketPath();
    if (!path) return {};
    auto claim = SingleInstance::claim(*path);
    if (std::holds_alternative<SingleInstance::AlreadyRunning>(claim)) {
        return {.otherInstanceReopened = true, .guard = nullptr};
    }
    if (auto* unavailable = std::get_if<SingleInstance::Unavailable>(&claim)) {
        qCWarning(ravu::lcApp) << "running without the single-instance check:" << unavailable->reason;
        return {};
    }
    return {.otherInstanceReopened = false, .guard = std::move(std::get<std::unique_ptr<SingleInstance>>(claim))};
}

}  // namespace

int main(int argc, char* argv[]) {
    // The benchmark runs alone: no application object, no display, nothing of the companion.
    if (ravu::isLocalLLMBenchmarkRun(argc, argv)) return ravu::runLocalLLMBenchmark(argc, argv, preferencesFile());
    // The child run that names the GL renderer for the choice of Qt Quick's renderer.
    if (argc == 2 && std::string_view(argv[1]) == ravu::QuickRendererChoice::kSwitch) {
        QGuiApplication probe(argc, argv);
        const int status = ravu::QuickRendererChoice::printRenderer();
        // Ended at once: the GL driver's teardown is of no use to a run that only asks.
        std::fflush(stdout);
        std::_Exit(status);
    }
    const bool signalsBlocked = ravu::TerminationSignals::blockInProcess();
    const ravu::DesktopEnvironment environment = ravu::DesktopEnvironment::ofProcess();
    const ravu::platform::HostDesktop desktop = ravu::chooseDesktop(environment);
    const bool qtPlatformChosenHere = chooseQtPlatform(desktop, environment);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravu"));
    QApplication::setDesktopFileName(QStringLiteral("com.ravu.companion"));
    QApplication::setWindowIcon(ravu::ui::applicationIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    if (!signalsBlocked) qCWarning(ravu::lcApp) << "termination signals could not be blocked";
    reportQtPlatform(environment, qtPlatformChosenHere);
    qCInfo(ravu::lcApp, "desktop backend: %s (%s)",
           desktop.backend == ravu::platform::DesktopBackend::portal ? "Wayland, through the desktop portal" : "X11",
           desktop.reason.c_str());

    const InstanceClaim instance = claimInstance();
    if (instance.otherInstanceReopened) return 0;

    ravu::Companion companion(preferencesFile(), desktop);
    if (instance.guard) {
        QObject::connect(instance.guard.get(), &ravu::ui::SingleInstance::reopenRequested, &app,
                         [&companion] { companion.reopen(); });
    }
    return companion.run();
}
