#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "platform/events/EventSink.h"

namespace ravu::platform {

// The test oracle: keeps every posted event in order. Like the system, it knows which keys the
// posted key events left down, and a posted mouse event moves the pointer to its location,
// rounded to whole pixels.
class RecordingEventSink final : public EventSink {
public:
    void post(const HostEvent& event) override;
    std::optional<Point> pointerLocation() override { return m_pointer; }

    const std::vector<HostEvent>& events() const { return m_events; }
    // Forgets the events; the keys stay down and the pointer where it is.
    void clear() { m_events.clear(); }
    // The key codes pressed and not released since the sink was made.
    const std::set<std::uint16_t>& keysDown() const { return m_keysDown; }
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
    std::set<std::uint16_t> m_keysDown;
    std::optional<Point> m_pointer = Point{};
};

}  // namespace ravu::platform
