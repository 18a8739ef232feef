/*
 * Gives views plain QObjects to bind to, holding fixed or directly assigned values with no logic
 * behind them. The public fields are the property storage: a write through the property system
 * emits changed when the value differs, but a C++ assignment to the field emits nothing, so that
 * caller emits changed itself.
 */
#pragma once

#include <QObject>
#include <QVariant>
#include <QVariantList>

namespace ravu::testing {

// The server state the views read, for drawing them before a server exists in this build.
class ServerStandIn final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusMessage MEMBER statusMessage NOTIFY changed)
    Q_PROPERTY(QVariantList connectedClients MEMBER connectedClients NOTIFY changed)
    Q_PROPERTY(QVariant pendingPairRequest MEMBER pendingPairRequest NOTIFY changed)
public:
    QString statusMessage = QStringLiteral("Ready for iPhone, iPad, Vision Pro, or Watch");
    QVariantList connectedClients;
    QVariant pendingPairRequest;
    int approvals = 0;
    int rejections = 0;

    // Only counts the call; pendingPairRequest keeps its value until someone writes it.
    Q_INVOKABLE void approvePendingPairRequest() { ++approvals; }
    Q_INVOKABLE void rejectPendingPairRequest() { ++rejections; }

Q_SIGNALS:
    void changed();
};

class DictationStandIn final : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString statusLabel(const QString&) const { return QStringLiteral("Whisper model not loaded yet"); }
};

class SettingsStandIn final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString dictationMode MEMBER dictationMode CONSTANT)
public:
    // CONSTANT has no change signal, so another mode has to be set before a view reads it.
    QString dictationMode = QStringLiteral("localWhisper");
};

}  // namespace ravu::testing
