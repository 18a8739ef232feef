/*
 * Keeps each posted event in order and takes a mouse event's location as the pointer.
 */
#include "platform/events/RecordingEventSink.h"

namespace ravu::platform {

void RecordingEventSink::post(const HostEvent& event) {
    if (const auto* mouse = std::get_if<MouseEvent>(&event)) m_pointer = mouse->location;
    m_events.push_back(event);
}

}  // namespace ravu::platform
