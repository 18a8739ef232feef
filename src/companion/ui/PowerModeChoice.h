#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace ravu {
class RavuServer;
}

namespace ravu::ui {

// The power bar of the Display & Power tab. It shows the stored mode only while keeping awake is
// on (otherwise "systemDefault", whatever the settings hold), and a choice writes the keep-awake
// flag first, then the settings with the mode: two changes, in that order. The battery switch
// belongs to the two awake modes. Modes by their raw names. Main thread.
class PowerModeChoice final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString shownMode READ shownMode NOTIFY shownModeChanged)
    Q_PROPERTY(bool batterySwitchShown READ batterySwitchShown NOTIFY shownModeChanged)

public:
    explicit PowerModeChoice(RavuServer& server, QObject* parent = nullptr);

    QString shownMode() const { return m_shownMode; }
    bool batterySwitchShown() const;
    // A name that is no power mode changes nothing.
    Q_INVOKABLE void choose(const QString& mode);

Q_SIGNALS:
    void shownModeChanged();

private:
    void refresh();

    RavuServer& m_server;
    QString m_shownMode;
};

}  // namespace ravu::ui
