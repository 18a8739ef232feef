#include "testing/platform/events/RecordingEventSink.h"

#include <cmath>

namespace ravu::platform {

void RecordingEventSink::post(const HostEvent& event) {
    if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
        m_pointer = Point{std::round(mouse->location.x), std::round(mouse->location.y)};
    }
    m_events.push_back(event);
}

}  // namespace ravu::platform
