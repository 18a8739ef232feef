#pragma once

#include <QObject>
#include <QSize>
#include <QVariantMap>

class QQmlEngine;
class QQuickView;

namespace ravu::ui {
class OnDemandView;

// The one setup and settings window "Ravu": 580 by 620 where the screen has room, resizable down
// to a minimum, its tab content scrolling. The window and its scene exist only while it is open,
// so view state starts afresh with each opening. Main thread.
class SettingsWindow final : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kSize{580, 620};
    static constexpr QSize kMinimumSize{460, 380};

    // `properties` are handed to the content when it is made (the server, the actions...).
    SettingsWindow(QQmlEngine& engine, QVariantMap properties, QObject* parent = nullptr);
    ~SettingsWindow() override;

    // Shows the window, or brings it forward when it is open, and asks for the input focus.
    void open();
    bool isOpen() const;
    // The window while it exists.
    QQuickView* view() const;

Q_SIGNALS:
    // The content came on screen (each time the window opens).
    void contentAppeared();
    // The window was closed, by the user or the desktop.
    void closed();

private:
    OnDemandView* m_window;
};

}  // namespace ravu::ui
