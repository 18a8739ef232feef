#include <QApplication>
#include <cstdio>
#include <variant>

#include "app/Companion.h"
#include "app/TerminationSignals.h"
#include "companion/ui/ApplicationIcon.h"
#include "companion/ui/LaunchOptions.h"
#include "companion/ui/SingleInstance.h"
#include "platform/Logging.h"

namespace {

// Without a display server there is nothing to draw on; run headless instead of failing.
void chooseOffscreenWithoutDisplay() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// The polisher benchmark runs alone: no application object, no display, nothing started.
int runPolisherBenchmark() {
    std::fputs("ravu-companion: this build has no polisher benchmark\n", stderr);
    return 0;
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
    if (std::holds_alternative<SingleInstance::AlreadyRunning>(claim))
        return {.otherInstanceReopened = true, .guard = nullptr};
    if (auto* unavailable = std::get_if<SingleInstance::Unavailable>(&claim)) {
        qCWarning(ravu::lcApp) << "running without the single-instance check:" << unavailable->reason;
        return {};
    }
    return {.otherInstanceReopened = false, .guard = std::move(std::get<std::unique_ptr<SingleInstance>>(claim))};
}

}  // namespace

int main(int argc, char* argv[]) {
    if (ravu::ui::hasBenchmarkSwitch({argv, static_cast<std::size_t>(argc)})) return runPolisherBenchmark();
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

    ravu::Companion companion;
    if (instance.guard) {
        QObject::connect(instance.guard.get(), &ravu::ui::SingleInstance::reopenRequested, &app,
                         [&companion] { companion.reopen(); });
    }
    return companion.run();
}
