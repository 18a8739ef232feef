/*
 * Several possible answers race to one decision: an environment variable, the offscreen platform,
 * the child's output, its failure to start, or the timeout. Each of them ends in finish(), where
 * the first wins and the rest are ignored. Holding the callback in m_decided is what marks the
 * decision as open.
 */
#include "app/QuickRendererChoice.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

#include "platform/Logging.h"
#include "platform/graphics/GlRenderer.h"

namespace ravu {

QuickRendererChoice::QuickRendererChoice(QObject* parent) : QObject(parent) {}

// Disconnected before the kill, since the wait below can deliver `finished`, whose handler would
// call finish() on an object being destroyed. The wait is bounded at 100 ms.
QuickRendererChoice::~QuickRendererChoice() {
    if (m_child) {
        m_child->disconnect(this);
        m_child->kill();
        m_child->waitForFinished(100);
    }
}

void QuickRendererChoice::decide(std::function<void()> decided) {
    m_decided = std::move(decided);
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) {
        // Through the event loop even though the answer is known, so the callback does not run
        // inside decide() itself.
        QTimer::singleShot(0, this, [this] { finish(false, QStringLiteral("as the environment names it")); });
        return;
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        QTimer::singleShot(0, this, [this] { finish(true, QStringLiteral("nothing is shown")); });
        return;
    }
    m_child = std::make_unique<QProcess>();
    m_child->setProgram(QCoreApplication::applicationFilePath());
    m_child->setArguments({QString::fromLatin1(kSwitch)});
    m_child->setProcessChannelMode(QProcess::SeparateChannels);
    connect(m_child.get(), &QProcess::finished, this, [this](int status, QProcess::ExitStatus exit) {
        const QString renderer = QString::fromUtf8(m_child->readAllStandardOutput()).trimmed();
        // A crash, a nonzero status or blank output all count as no answer; printRenderer()
        // returns 1 without printing when there is no GL.
        if (exit != QProcess::NormalExit || status != 0 || renderer.isEmpty()) {
            finish(true, QStringLiteral("no GL renderer could be made"));
            return;
        }
        const bool software = platform::isSoftwareGlRenderer(renderer.toStdString());
        finish(software, QStringLiteral("the GL renderer is ") + renderer);
    });
    connect(m_child.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finish(true, QStringLiteral("the GL renderer could not be asked"));
    });
    QTimer::singleShot(kTimeout, this,
                       [this] { finish(true, QStringLiteral("the GL renderer did not answer in time")); });
    m_child->start();
}

void QuickRendererChoice::finish(bool software, const QString& why) {
    if (!m_decided) return;  // decided already
    if (m_child && m_child->state() != QProcess::NotRunning) m_child->kill();
    // Nothing is set in the other case, which leaves Qt's default or the environment's choice in
    // force.
    if (software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qCInfo(lcApp).noquote() << "Qt Quick draws with" << (software ? "its software renderer:" : "its default renderer:")
                            << why;
    // Emptied before the call, so a late timeout or the killed child's `finished` returns at the
    // top. The explicit null is needed because a moved-from std::function has an unspecified
    // state.
    auto decided = std::move(m_decided);
    m_decided = nullptr;
    decided();
}

int QuickRendererChoice::printRenderer() {
    const auto renderer = platform::currentGlRenderer();
    if (!renderer) return 1;
    std::printf("%s\n", renderer->c_str());
    return 0;
}

}  // namespace ravu
