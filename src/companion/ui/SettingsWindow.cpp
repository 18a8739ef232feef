/*
 * Opens the settings window through an on-demand view, which makes the window when needed and
 * drops it after it is hidden. Each new window gets its title, icon and sizes before its content
 * loads. Hiding it is passed on as the closed signal.
 */
#include "companion/ui/SettingsWindow.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

#include "companion/ui/OnDemandView.h"

namespace ravu::ui {
namespace {

const QUrl kContent(QStringLiteral("qrc:/qt/qml/Ravu/Ui/PairingAndSettingsView.qml"));

// The designed size, made smaller where the screen has less room, never below the minimum.
QSize openingSize(const QScreen* screen) {
    if (!screen) return SettingsWindow::kSize;
    const QSize room = screen->availableGeometry().size();
    // The minimum is applied last so that it wins on a screen smaller than itself; in the other
    // order the screen would win.
    return SettingsWindow::kSize.boundedTo(room).expandedTo(SettingsWindow::kMinimumSize);
}

void prepare(QQuickView& view) {
    view.setTitle(QStringLiteral("Ravu"));
    view.setIcon(QGuiApplication::windowIcon());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setMinimumSize(SettingsWindow::kMinimumSize);
    view.resize(openingSize(view.screen()));
}

}  // namespace

SettingsWindow::SettingsWindow(QQmlEngine& engine, QVariantMap properties, QObject* parent)
    : QObject(parent), m_window(new OnDemandView(engine, kContent, std::move(properties), prepare, this)) {
    connect(m_window, &OnDemandView::hidden, this, &SettingsWindow::closed);
}

SettingsWindow::~SettingsWindow() = default;

bool SettingsWindow::isOpen() const { return m_window->isShown(); }

QQuickView* SettingsWindow::view() const { return m_window->current(); }

void SettingsWindow::open() {
    // Must be read before show(), after which the window would already count as open. Calling
    // open() on a visible window just brings it to the front.
    const bool appearing = !isOpen();
    QQuickView& view = m_window->view();
    view.show();
    view.raise();
    view.requestActivate();
    // Without a root object the content failed to load, so its appearance is not reported although
    // the window is shown.
    if (appearing && view.rootObject()) Q_EMIT contentAppeared();
}

}  // namespace ravu::ui
