#pragma once

#include <vector>

#include "platform/events/EventSink.h"

namespace ravu::platform {

// The test oracle: keeps every posted event in order. Like the system's pointer, a posted mouse
// event moves the pointer to its location, rounded to whole pixels.
class RecordingEventSink final : public EventSink {
public:
    void post(const HostEvent& event) override;
    std::optional<Point> pointerLocation() override { return m_pointer; }

    const std::vector<HostEvent>& events() const { return m_events; }
    void clear() { m_events.clear(); }
    // Moves the pointer as the user would, without an event; none makes it unreadable.
    void setPointerLocation(std::optional<Point> location) { m_pointer = location; }

    // The recorded events of one kind, in order.
    template <class Event>
    std::vector<Event> eventsOf() const {
        std::vector<Event> found;
        for (const auto& event : m_events) {
            if (const auto* match = std::get_if<Event>(&event)) found.push_back(*match);
        }
        return found;
    }

private:
    std::vector<HostEvent> m_events;
    std::optional<Point> m_pointer = Point{};
};

}  // namespace ravu::platform
