#pragma once

#include <QVariant>
#include <vector>

#include "platform/portal/PortalGrant.h"

namespace ravu::platform {

// The `streams` of a Start answer, a(ua{sv}): each stream's node with its `position` (ii) and
// `size` (ii) where given. Entries that do not parse are left out.
std::vector<PortalStream> streamsFromResults(const QVariant& streams);

}  // namespace ravu::platform
