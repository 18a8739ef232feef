/*
 * Folds each posted event into the pointer and held-key state, then appends it to the log.
 */
#include "testing/platform/events/RecordingEventSink.h"

#include <cmath>

namespace ravu::platform {

void RecordingEventSink::post(const HostEvent& event) {
    if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
        // Halves round away from zero: 10.5 becomes 11 and -10.5 becomes -11.
        m_pointer = Point{std::round(mouse->location.x), std::round(mouse->location.y)};
    } else if (const auto* key = std::get_if<KeyStroke>(&event)) {
        if (key->isDown) {
            m_keysDown.insert(key->macKeyCode);
        } else {
            m_keysDown.erase(key->macKeyCode);
        }
    }
    m_events.push_back(event);
}

}  // namespace ravu::platform
