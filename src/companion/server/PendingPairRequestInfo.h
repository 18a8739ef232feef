#pragma once

#include <QMetaType>
#include <QString>
#include <string>

#include "core/protocol/RavuPairingHandshake.h"

namespace ravu {

// The pairing request that waits for the user, with the code shown beside it.
struct PendingPairRequestInfo {
    Q_GADGET
    Q_PROPERTY(QString id READ idText)
    Q_PROPERTY(QString deviceName READ displayDeviceName)
    Q_PROPERTY(QString platform READ platformName)
    Q_PROPERTY(QString verificationCode READ verificationCodeText)

public:
    Uuid id;  // the request's ID
    PairRequest request;
    std::string verificationCode;  // four digits

    QString idText() const;
    QString displayDeviceName() const;
    QString platformName() const;
    QString verificationCodeText() const;
    // What the status line says while the request waits.
    QString statusText() const;

    friend bool operator==(const PendingPairRequestInfo&, const PendingPairRequestInfo&) = default;
};

}  // namespace ravu

Q_DECLARE_METATYPE(ravu::PendingPairRequestInfo)
