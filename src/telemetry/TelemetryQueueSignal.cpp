/*
 * Keeps a mutex-guarded flag and wakes the waiting flush loop only when it turns true, so a change
 * made before the wait still counts.
 */
#include "telemetry/TelemetryQueueSignal.h"

namespace ravu {

void TelemetryQueueSignal::setHoldsEvents(bool holds) {
    {
        std::lock_guard lock(m_mutex);
        if (m_holdsEvents == holds) return;
        m_holdsEvents = holds;
    }
    if (holds) m_changed.notify_all();
}

bool TelemetryQueueSignal::waitForEvents(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait(lock, stop, [this] { return m_holdsEvents; });
}

}  // namespace ravu
