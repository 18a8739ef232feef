#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>

namespace ravu {
class RavuServer;
}

namespace ravu::ui {

// What the pairing card says about being found: whether the service is advertised on the local
// network, the advertiser's state and short reason when it is not, and the addresses a phone can
// reach. A ".local" name resolves only through mDNS, so it is listed only while advertised.
// Main thread.
class DiscoveryStatus final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool advertised READ advertised NOTIFY changed)
    // "starting", "advertised", "daemonNotRunning" or "failed".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString reason READ reason NOTIFY changed)
    Q_PROPERTY(QStringList addresses READ addresses NOTIFY changed)

public:
    explicit DiscoveryStatus(RavuServer& server, QObject* parent = nullptr);

    bool advertised() const;
    QString state() const;
    QString reason() const;
    QStringList addresses() const;

Q_SIGNALS:
    void changed();

private:
    RavuServer& m_server;
};

}  // namespace ravu::ui
