/*
 * Caps and cleans device names chosen by peers through displaySafeText(), with a QString form for
 * Qt callers.
 */
#include "companion/server/PeerDisplayName.h"

#include "core/support/DisplayText.h"

namespace ravu {

std::string peerDisplayName(std::string_view name) { return displaySafeText(name, kMaxShownDeviceNameLength); }

QString peerDisplayNameText(std::string_view name) { return QString::fromStdString(peerDisplayName(name)); }

}  // namespace ravu
