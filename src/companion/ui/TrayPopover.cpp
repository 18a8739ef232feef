#include "companion/ui/TrayPopover.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

namespace ravu::ui {
namespace {

const QUrl kContent(QStringLiteral("qrc:/qt/qml/Ravu/Ui/TrayPopover.qml"));
constexpr int kGap = 6;

}  // namespace

TrayPopover::TrayPopover(QQmlEngine& engine, QVariantMap properties, QObject* parent)
    : QObject(parent), m_properties(std::move(properties)), m_view(std::make_unique<QQuickView>(&engine, nullptr)) {
    m_view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_view->setResizeMode(QQuickView::SizeViewToRootObject);
    m_view->setColor(Qt::transparent);
    connect(m_view.get(), &QWindow::activeChanged, this, [this] {
        if (!m_view->isActive() && m_view->isVisible()) hide();
    });
}

TrayPopover::~TrayPopover() = default;

bool TrayPopover::isShown() const { return m_view->isVisible(); }

void TrayPopover::toggle(const QRect& anchor) {
    if (isShown()) {
        hide();
    } else {
        show(anchor);
    }
}

void TrayPopover::hide() { m_view->hide(); }

void TrayPopover::show(const QRect& anchor) {
    if (!m_view->rootObject()) {
        m_view->setInitialProperties(m_properties);
        m_view->setSource(kContent);
    }
    const QRect target = anchor.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : anchor;
    QScreen* screen = QGuiApplication::screenAt(target.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), m_view->size());
    m_view->setPosition(placement(target, m_view->size(), available));
    m_view->show();
    m_view->raise();
    m_view->requestActivate();
}

QPoint TrayPopover::placement(const QRect& anchor, const QSize& size, const QRect& screen) {
    const bool below = anchor.center().y() < screen.center().y();
    int x = anchor.center().x() - size.width() / 2;
    int y = below ? anchor.bottom() + 1 + kGap : anchor.top() - kGap - size.height();
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

}  // namespace ravu::ui
