#include "app/DisplayLossWatch.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace ravu {
namespace {

// How long another thread that lost the display waits for the main thread to end the process.
constexpr std::chrono::seconds kMainThreadGrace{5};

// Qt's handler is a plain function; it finds the watch here.
std::atomic<DisplayLossWatch*> activeWatch{nullptr};
std::atomic<QtMessageHandler> forwardTo{nullptr};
std::atomic<bool> ending{false};

}  // namespace

DisplayLossWatch::DisplayLossWatch(std::function<void()> lost) : m_lost(std::move(lost)) {
    activeWatch = this;
    m_previous = qInstallMessageHandler(&DisplayLossWatch::handle);
    forwardTo = m_previous;
}

DisplayLossWatch::~DisplayLossWatch() {
    qInstallMessageHandler(m_previous);
    activeWatch = nullptr;
}

bool DisplayLossWatch::isLossMessage(QtMsgType type, const QString& message) {
    return type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"));
}

// The GL render thread's Xlib connection may hear of the loss first. The main thread, woken
// here if it does not hear of it itself, ends the process; a main thread that is stuck (waiting
// for the render thread, say) leaves the end to this thread, without the saves.
void DisplayLossWatch::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (const QtMessageHandler previous = forwardTo.load()) previous(type, context, message);
    DisplayLossWatch* watch = activeWatch.load();
    QCoreApplication* application = QCoreApplication::instance();
    if (!isLossMessage(type, message) || watch == nullptr || application == nullptr) return;
    if (QThread::currentThread() == application->thread()) {
        if (!ending.exchange(true)) watch->m_lost();
        return;
    }
    QMetaObject::invokeMethod(
        application,
        [watch] {
            if (!ending.exchange(true)) watch->m_lost();
        },
        Qt::QueuedConnection);
    std::this_thread::sleep_for(kMainThreadGrace);
    std::_Exit(1);
}

}  // namespace ravu
