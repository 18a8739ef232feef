#include "companion/server/ConnectedClientInfo.h"

#include "companion/server/PeerDisplayName.h"

namespace ravu {

QString ConnectedClientInfo::idText() const { return QString::fromStdString(id.toString()); }

QString ConnectedClientInfo::displayDeviceName() const { return peerDisplayNameText(deviceName); }

QString ConnectedClientInfo::platformName() const { return QString::fromUtf8(rawValue(platform)); }

QDateTime ConnectedClientInfo::connectedAtTime() const {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(connectedAt.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(millis.count(), Qt::UTC);
}

}  // namespace ravu
