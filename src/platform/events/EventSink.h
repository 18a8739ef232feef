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

// The X11 backend when a display with the XTEST extension answers, else a backend that drops
// every event; the choice and its reason are logged.
std::unique_ptr<EventSink> makeEventSink();

}  // namespace ravu::platform
