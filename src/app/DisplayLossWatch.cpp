#include "app/DisplayLossWatch.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>

namespace ravu {
namespace {

// Qt's handler is a plain function; it finds the watch here.
std::atomic<DisplayLossWatch*> activeWatch{nullptr};
std::atomic<QtMessageHandler> forwardTo{nullptr};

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

void DisplayLossWatch::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (const QtMessageHandler previous = forwardTo.load()) previous(type, context, message);
    if (!isLossMessage(type, message)) return;
    DisplayLossWatch* watch = activeWatch.load();
    // Another thread's warning leaves the end to Qt: the program's objects live on the main one.
    const QCoreApplication* application = QCoreApplication::instance();
    if (watch == nullptr || application == nullptr || QThread::currentThread() != application->thread()) return;
    watch->m_lost();
}

}  // namespace ravu
