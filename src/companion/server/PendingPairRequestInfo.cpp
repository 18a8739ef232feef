/*
 * Turns a waiting pairing request into text for the interface, with the device name cleaned on the
 * way.
 */
#include "companion/server/PendingPairRequestInfo.h"

#include "companion/server/PeerDisplayName.h"

namespace ravu {

QString PendingPairRequestInfo::idText() const { return QString::fromStdString(id.toString()); }

QString PendingPairRequestInfo::displayDeviceName() const { return peerDisplayNameText(request.deviceName); }

QString PendingPairRequestInfo::platformName() const { return QString::fromUtf8(rawValue(request.platform)); }

QString PendingPairRequestInfo::verificationCodeText() const { return QString::fromStdString(verificationCode); }

// A device named Tablet with code 0417 gives "Tablet wants to pair (Code: 0417)"; the code is a
// string, so leading zeros stay.
QString PendingPairRequestInfo::statusText() const {
    return displayDeviceName() + QStringLiteral(" wants to pair (Code: ") + verificationCodeText() +
           QStringLiteral(")");
}

}  // namespace ravu
