#pragma once

#include "platform/displays/DisplayList.h"
#include "platform/portal/PortalDisplays.h"

namespace ravu::platform {

// The displays of a Wayland desktop as the portal session shares them (see portalDisplays).
class PortalDisplayList final : public DisplayList {
public:
    explicit PortalDisplayList(const PortalDisplays& displays) : m_displays(displays) {}

    std::vector<Rect> activeDisplays() const override {
        std::vector<Rect> bounds;
        for (const PortalDisplay& display : m_displays.list()) bounds.push_back(display.bounds);
        return bounds;
    }

private:
    const PortalDisplays& m_displays;
};

}  // namespace ravu::platform
