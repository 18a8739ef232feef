#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <memory>

class QSystemTrayIcon;

namespace ravu::ui {

// The tray item: one of the three state symbols, drawn light on dark panels and dark on light
// ones. A click reports where the icon is, for the popover. Main thread; needs a QApplication.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // True when the desktop has a tray host (a status-notifier watcher or an XEmbed tray).
    static bool isAvailable();

    void setSymbol(const QString& symbolName);
    void setDarkPanel(bool dark);
    QString symbol() const { return m_symbol; }
    void show();

Q_SIGNALS:
    void clicked(const QRect& iconGeometry);

private:
    void refreshIcon();

    std::unique_ptr<QSystemTrayIcon> m_icon;
    QString m_symbol;
    bool m_darkPanel = true;
};

}  // namespace ravu::ui
