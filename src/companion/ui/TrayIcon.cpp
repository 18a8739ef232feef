/*
 * Draws a named symbol into the system tray icon and passes clicks on with the icon's rectangle. A
 * changed symbol or panel shade redraws it through refreshIcon(); show() draws nothing itself, so
 * the symbol has to be set for an icon to appear.
 */
#include "companion/ui/TrayIcon.h"

#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "companion/ui/SymbolIcon.h"

namespace ravu::ui {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), m_icon(std::make_unique<QSystemTrayIcon>()) {
    m_icon->setToolTip(QStringLiteral("Ravu"));
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Context is the request for a context menu, treated here like a plain click; double and
        // middle clicks are ignored.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
            Q_EMIT clicked(m_icon->geometry());
    });
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::isAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::setSymbol(const QString& symbolName) {
    if (symbolName == m_symbol) return;
    m_symbol = symbolName;
    refreshIcon();
}

void TrayIcon::setDarkPanel(bool dark) {
    if (dark == m_darkPanel) return;
    m_darkPanel = dark;
    refreshIcon();
}

void TrayIcon::show() { m_icon->show(); }

void TrayIcon::refreshIcon() {
    const QColor ink = m_darkPanel ? QColor(245, 245, 247) : QColor(29, 29, 31);
    QIcon icon;
    // Several sizes let QIcon pick a close match for the panel.
    for (const int pixels : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(QPixmap::fromImage(SymbolIcon::render(m_symbol, ink, pixels)));
    }
    m_icon->setIcon(icon);
}

}  // namespace ravu::ui
