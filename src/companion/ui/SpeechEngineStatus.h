#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace ravu {
class RavuServer;
}

namespace ravu::ui {

// The chosen speech engine as the views show it: the mode by its raw name, the engine's status
// text for it and whether it can dictate now. All three follow the settings and the engine's
// load and polish states, whoever changes them. Main thread.
class SpeechEngineStatus final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY statusLabelChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit SpeechEngineStatus(RavuServer& server, QObject* parent = nullptr);

    QString mode() const { return m_mode; }
    QString statusLabel() const { return m_statusLabel; }
    bool ready() const { return m_ready; }

Q_SIGNALS:
    void modeChanged();
    void statusLabelChanged();
    void readyChanged();

private:
    void refresh();

    RavuServer& m_server;
    QString m_mode;
    QString m_statusLabel;
    bool m_ready = false;
};

}  // namespace ravu::ui
