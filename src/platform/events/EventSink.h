#pragma once

#include <memory>
#include <optional>

#include "platform/events/HostEvents.h"

namespace ravu::platform {

// Where synthesized input goes. Used on the main thread only. Posting never fails visibly: an
// event the host cannot express is dropped by the backend.
class EventSink {
public:
    virtual ~EventSink() = default;

    virtual void post(const HostEvent& event) = 0;
    // The pointer's location now, or none when it cannot be read.
    virtual std::optional<Point> pointerLocation() = 0;
};

struct HostDesktop;

// On X11 the XTEST backend when the display has XTEST, on Wayland the portal session's input;
// else a backend that drops every event. The choice and its reason are logged.
std::unique_ptr<EventSink> makeEventSink(const HostDesktop& desktop);

}  // namespace ravu::platform
