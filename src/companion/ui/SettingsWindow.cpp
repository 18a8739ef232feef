#include "companion/ui/SettingsWindow.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

namespace ravu::ui {
namespace {

const QUrl kContent(QStringLiteral("qrc:/qt/qml/Ravu/Ui/PairingAndSettingsView.qml"));

}  // namespace

SettingsWindow::SettingsWindow(QQmlEngine& engine, QVariantMap properties, QObject* parent)
    : QObject(parent), m_properties(std::move(properties)), m_view(std::make_unique<QQuickView>(&engine, nullptr)) {
    m_view->setTitle(QStringLiteral("Ravu"));
    m_view->setIcon(QGuiApplication::windowIcon());
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->setMinimumSize(QSize(kWidth, kHeight));
    m_view->setMaximumSize(QSize(kWidth, kHeight));
    m_view->resize(kWidth, kHeight);
    connect(m_view.get(), &QWindow::visibleChanged, this, &SettingsWindow::releaseContentWhenClosed);
}

SettingsWindow::~SettingsWindow() = default;

bool SettingsWindow::isOpen() const { return m_view->isVisible(); }

void SettingsWindow::open() {
    if (!m_view->rootObject()) {
        m_view->setInitialProperties(m_properties);
        m_view->setSource(kContent);
    }
    const bool appearing = !m_view->isVisible();
    m_view->show();
    m_view->raise();
    m_view->requestActivate();
    if (appearing && m_view->rootObject()) Q_EMIT contentAppeared();
}

void SettingsWindow::releaseContentWhenClosed(bool visible) {
    if (visible) return;
    // Not from inside the close handling of the content itself.
    QTimer::singleShot(0, this, [this] {
        if (!m_view->isVisible()) m_view->setSource(QUrl());
    });
}

}  // namespace ravu::ui
