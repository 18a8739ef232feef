#include <QGuiApplication>
#include <cstdlib>

#include "app/TerminationSignals.h"

namespace {

// Without a display server there is nothing to draw on; run headless instead of failing.
void chooseOffscreenWithoutDisplay() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool signalsBlocked = ravu::TerminationSignals::blockInProcess();
    chooseOffscreenWithoutDisplay();

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Ravu"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.ravu.companion"));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    ravu::TerminationSignals terminationSignals;
    if (!signalsBlocked) qWarning("termination signals could not be blocked; SIGINT/SIGTERM end the process at once");
    QObject::connect(&terminationSignals, &ravu::TerminationSignals::terminationRequested, &app,
                     [] { QGuiApplication::quit(); });
    return QGuiApplication::exec();
}
