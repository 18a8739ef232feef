/*
 * Places a borderless window beside the tray icon and hides it when it loses the focus. toggle()
 * picks between hide() and show(), which gets the view, positions it from its size and the icon's
 * rectangle, and asks for activation. That request matters because the handler connected in
 * prepare() hides the window only on a change of its active state.
 */
#include "companion/ui/TrayPopover.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

#include "companion/ui/OnDemandView.h"

namespace ravu::ui {
namespace {

const QUrl kContent(QStringLiteral("qrc:/qt/qml/Ravu/Ui/TrayPopover.qml"));
constexpr int kGap = 6;

}  // namespace

TrayPopover::TrayPopover(QQmlEngine& engine, QVariantMap properties, QObject* parent)
    : QObject(parent),
      m_window(new OnDemandView(
          engine, kContent, std::move(properties), [this](QQuickView& view) { prepare(view); }, this)) {}

TrayPopover::~TrayPopover() = default;

void TrayPopover::prepare(QQuickView& view) {
    view.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setColor(Qt::transparent);
    connect(&view, &QWindow::activeChanged, this, [this] {
        QQuickView* shown = m_window->current();
        // The visibility check keeps a window that was hidden by other means from being hidden
        // again.
        if (shown && !shown->isActive() && shown->isVisible()) hide();
    });
}

bool TrayPopover::isShown() const { return m_window->isShown(); }

QQuickView* TrayPopover::view() const { return m_window->current(); }

void TrayPopover::toggle(const QRect& anchor) {
    if (isShown()) {
        hide();
    } else {
        show(anchor);
    }
}

void TrayPopover::hide() {
    if (QQuickView* shown = m_window->current()) shown->hide();
}

void TrayPopover::show(const QRect& anchor) {
    QQuickView& view = m_window->view();
    const QRect target = anchor.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : anchor;
    QScreen* screen = QGuiApplication::screenAt(target.center());
    // screenAt() gives null when the point lies on no screen.
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), view.size());
    view.setPosition(placement(target, view.size(), available));
    view.show();
    view.raise();
    view.requestActivate();
}

QPoint TrayPopover::placement(const QRect& anchor, const QSize& size, const QRect& screen) {
    // For a 24 by 24 icon at (1800, 0), a 360 by 480 popover and a 1920 by 1080 screen at the
    // origin, x is 1811 - 180 = 1631, clamped to 1560, and y is 24 + 6 = 30.
    const bool below = anchor.center().y() < screen.center().y();
    int x = anchor.center().x() - size.width() / 2;
    int y = below ? anchor.bottom() + 1 + kGap : anchor.top() - kGap - size.height();
    // QRect::right() is left + width - 1, hence the + 1. The inner max keeps the bounds in the
    // order std::clamp requires; a popover wider than the screen starts at its left edge.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

}  // namespace ravu::ui
