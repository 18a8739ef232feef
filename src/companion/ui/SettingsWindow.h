#pragma once

#include <QObject>
#include <QVariantMap>
#include <memory>

class QQmlEngine;
class QQuickView;

namespace ravu::ui {

// The one setup and settings window "Ravu", 580 by 620 and not resizable. Its content is created
// each time the window opens and released when it closes, so view state starts afresh. Closing it
// does not end the application. Main thread.
class SettingsWindow final : public QObject {
    Q_OBJECT
public:
    static constexpr int kWidth = 580;
    static constexpr int kHeight = 620;

    // `properties` are handed to the content when it is created (the server, the actions...).
    SettingsWindow(QQmlEngine& engine, QVariantMap properties, QObject* parent = nullptr);
    ~SettingsWindow() override;

    // Shows the window, or brings it forward when it is open, and asks for the input focus.
    void open();
    bool isOpen() const;
    QQuickView& view() { return *m_view; }

Q_SIGNALS:
    // The content came on screen (each time the window opens).
    void contentAppeared();

private:
    void releaseContentWhenClosed(bool visible);

    QVariantMap m_properties;
    std::unique_ptr<QQuickView> m_view;
};

}  // namespace ravu::ui
