#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/support/Geometry.h"
#include "platform/portal/PortalGrant.h"

namespace ravu::platform {

// One display of a portal session: where it lies on the desktop and the stream that shows it
// (node 0: no stream, the session shares no screen yet).
struct PortalDisplay {
    Rect bounds;
    std::uint32_t node = 0;
    friend bool operator==(const PortalDisplay&, const PortalDisplay&) = default;
};

// The displays in one order for pointer, capture and the wire's display indexes: the shared
// screens in the order the desktop's screens are listed (`screens`, the primary first), each
// found by position and size, or by size where the stream has no position; then the streams no
// screen matches, by position, and last those with neither, side by side right of the rest.
// Streams are never taken in the order the desktop answered: it may answer in any order. Without
// streams the screens themselves, without nodes.
std::vector<PortalDisplay> portalDisplays(const std::vector<PortalStream>& streams, const std::vector<Rect>& screens);

// The display under a point, or the one nearest to it; none without displays with streams.
std::optional<PortalDisplay> displayShowing(const std::vector<PortalDisplay>& displays, Point point);

// The displays of the session as it stands. Any thread, as long as both sources are.
class PortalDisplays {
public:
    using Streams = std::function<std::vector<PortalStream>()>;
    using Screens = std::function<std::vector<Rect>()>;

    PortalDisplays(Streams streams, Screens screens) : m_streams(std::move(streams)), m_screens(std::move(screens)) {}

    std::vector<PortalDisplay> list() const { return portalDisplays(m_streams(), m_screens()); }

private:
    Streams m_streams;
    Screens m_screens;
};

}  // namespace ravu::platform
