#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "app/Companion.h"
#include "app/LocalLLMBenchmark.h"
#include "app/QuickRendererChoice.h"
#include "app/TerminationSignals.h"
#include "companion/ui/ApplicationIcon.h"
#include "companion/ui/SingleInstance.h"
#include "core/support/PreferencesStore.h"
#include "core/support/XdgFolders.h"
#include "platform/Logging.h"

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
    chooseOffscreenWithoutDisplay();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravu"));
    QApplication::setDesktopFileName(QStringLiteral("com.ravu.companion"));
    QApplication::setWindowIcon(ravu::ui::applicationIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    if (!signalsBlocked) qCWarning(ravu::lcApp) << "termination signals could not be blocked";

    const InstanceClaim instance = claimInstance();
    if (instance.otherInstanceReopened) return 0;

    ravu::Companion companion(preferencesFile());
    if (instance.guard) {
        QObject::connect(instance.guard.get(), &ravu::ui::SingleInstance::reopenRequested, &app,
                         [&companion] { companion.reopen(); });
    }
    return companion.run();
}
