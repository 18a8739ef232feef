#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <chrono>
#include <string>

#include "core/protocol/ControlEnums.h"
#include "core/support/Uuid.h"

namespace ravu {

// One greeted session as the interface lists it. The device name is kept as the client sent it;
// the property shows it made safe (capped, without control or bidirectional characters).
struct ConnectedClientInfo {
    Q_GADGET
    Q_PROPERTY(QString id READ idText)
    Q_PROPERTY(QString deviceName READ displayDeviceName)
    Q_PROPERTY(QString platform READ platformName)
    Q_PROPERTY(QDateTime connectedAt READ connectedAtTime)
    Q_PROPERTY(bool isUSB MEMBER isUSB)

public:
    Uuid id;        // the server's session ID
    Uuid clientID;  // the client's own ID, the same on each of its connections
    std::string deviceName;
    ClientPlatform platform = ClientPlatform::iPhone;
    std::chrono::system_clock::time_point connectedAt;
    bool isUSB = false;

    QString idText() const;
    QString displayDeviceName() const;
    QString platformName() const;
    QDateTime connectedAtTime() const;

    friend bool operator==(const ConnectedClientInfo&, const ConnectedClientInfo&) = default;
};

}  // namespace ravu

Q_DECLARE_METATYPE(ravu::ConnectedClientInfo)
