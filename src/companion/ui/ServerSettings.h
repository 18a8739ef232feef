#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariant>

#include "core/protocol/ControlSettings.h"

namespace ravu {
class RavuServer;
}

namespace ravu::ui {

// The server's settings record for the views: one typed property per field a view shows, enum
// values by their raw names ("navigatePages"), following the server whoever changed it. write()
// assigns the server a copy with that one field changed (any field, by its JSON name), which runs
// the server's settings handling once, also for an unchanged value; a value the field cannot hold
// is refused. Main thread.
class ServerSettings final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(double pointerSpeed READ pointerSpeed NOTIFY changed)
    Q_PROPERTY(double scrollSpeed READ scrollSpeed NOTIFY changed)
    Q_PROPERTY(bool naturalScrolling READ naturalScrolling NOTIFY changed)
    Q_PROPERTY(bool scrollMomentumEnabled READ scrollMomentumEnabled NOTIFY changed)
    Q_PROPERTY(bool pinchToZoomEnabled READ pinchToZoomEnabled NOTIFY changed)
    Q_PROPERTY(bool edgeScrollEnabled READ edgeScrollEnabled NOTIFY changed)
    Q_PROPERTY(bool pencilHoverMovesPointer READ pencilHoverMovesPointer NOTIFY changed)
    Q_PROPERTY(QString threeFingerVertSwipe READ threeFingerVertSwipe NOTIFY changed)
    Q_PROPERTY(QString threeFingerHorizSwipe READ threeFingerHorizSwipe NOTIFY changed)
    Q_PROPERTY(QString fourFingerVertSwipe READ fourFingerVertSwipe NOTIFY changed)
    Q_PROPERTY(QString fourFingerHorizSwipe READ fourFingerHorizSwipe NOTIFY changed)
    Q_PROPERTY(bool screenshotAutoPaste READ screenshotAutoPaste NOTIFY changed)
    Q_PROPERTY(bool streamDictationLive READ streamDictationLive NOTIFY changed)
    Q_PROPERTY(bool smartPolishTranscripts READ smartPolishTranscripts NOTIFY changed)
    Q_PROPERTY(QString dictationShortcutKey READ dictationShortcutKey NOTIFY changed)
    Q_PROPERTY(QString dictationShortcutBehavior READ dictationShortcutBehavior NOTIFY changed)
    Q_PROPERTY(bool keepAwakeOnBattery READ keepAwakeOnBattery NOTIFY changed)

public:
    explicit ServerSettings(RavuServer& server, QObject* parent = nullptr);

    double pointerSpeed() const { return current().pointerSpeed; }
    double scrollSpeed() const { return current().scrollSpeed; }
    bool naturalScrolling() const { return current().naturalScrolling; }
    bool scrollMomentumEnabled() const { return current().scrollMomentumEnabled; }
    bool pinchToZoomEnabled() const { return current().pinchToZoomEnabled; }
    bool edgeScrollEnabled() const { return current().edgeScrollEnabled; }
    bool pencilHoverMovesPointer() const { return current().pencilHoverMovesPointer; }
    QString threeFingerVertSwipe() const { return name(current().threeFingerVertSwipe); }
    QString threeFingerHorizSwipe() const { return name(current().threeFingerHorizSwipe); }
    QString fourFingerVertSwipe() const { return name(current().fourFingerVertSwipe); }
    QString fourFingerHorizSwipe() const { return name(current().fourFingerHorizSwipe); }
    bool screenshotAutoPaste() const { return current().screenshotAutoPaste; }
    bool streamDictationLive() const { return current().streamDictationLive; }
    bool smartPolishTranscripts() const { return current().smartPolishTranscripts; }
    QString dictationShortcutKey() const { return QString::fromStdString(current().dictationShortcutKey); }
    QString dictationShortcutBehavior() const { return name(current().dictationShortcutBehavior); }
    bool keepAwakeOnBattery() const { return current().keepAwakeOnBattery; }

    // Any field by its JSON name, as a view would read it; invalid for a name that is no field.
    QVariant value(const QString& key) const;
    // True when the server took the value.
    Q_INVOKABLE bool write(const QString& key, const QVariant& value);

Q_SIGNALS:
    void changed();

private:
    const ControlSettings& current() const;
    template <StringEnum E>
    static QString name(E value) {
        return QString::fromUtf8(rawValue(value));
    }

    RavuServer& m_server;
};

}  // namespace ravu::ui
