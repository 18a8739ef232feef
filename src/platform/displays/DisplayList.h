#pragma once

#include <memory>
#include <vector>

#include "core/support/Geometry.h"

namespace ravu::platform {

// The active displays, each its bounds in global pointer coordinates, in one stable order that every user of the list
// shares (display indexes on the wire count in it). Used on the main thread.
class DisplayList {
public:
    virtual ~DisplayList() = default;
    // Empty when the displays cannot be listed.
    virtual std::vector<Rect> activeDisplays() const = 0;
};

struct HostDesktop;

// X11: the screens of the running QGuiApplication; Wayland: the screens the portal session
// shares, placed on the application's screens.
std::unique_ptr<DisplayList> makeDisplayList(const HostDesktop& desktop);

}  // namespace ravu::platform
