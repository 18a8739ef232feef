#pragma once

#include <QString>

namespace ravu::ui {

// The tray item's symbol: a waiting pairing request wins over connected clients.
inline QString traySymbolName(bool pairRequestPending, bool anyClientConnected) {
    if (pairRequestPending) return QStringLiteral("person.crop.circle.badge.exclamationmark");
    if (anyClientConnected) return QStringLiteral("wave.3.right.circle.fill");
    return QStringLiteral("dot.radiowaves.left.and.right");
}

}  // namespace ravu::ui
