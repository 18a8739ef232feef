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

    // Between the two, posted events may wait to go out together at the end, so that a burst of
    // input costs one write to the desktop; batches nest. Outside a batch each post goes out at
    // once.
    virtual void beginBatch() {}
    virtual void endBatch() {}
};

// One batch for the scope's lifetime.
class EventBatch {
public:
    explicit EventBatch(EventSink& sink) : m_sink(sink) { m_sink.beginBatch(); }
    ~EventBatch() { m_sink.endBatch(); }
    EventBatch(const EventBatch&) = delete;
    EventBatch& operator=(const EventBatch&) = delete;

private:
    EventSink& m_sink;
};

struct HostDesktop;

// On X11 the XTEST backend when the display has XTEST, on Wayland the portal session's input;
// else a backend that drops every event. The choice and its reason are logged.
std::unique_ptr<EventSink> makeEventSink(const HostDesktop& desktop);

}  // namespace ravu::platform
