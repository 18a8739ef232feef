#include "telemetry/TelemetryJobInbox.h"

#include <algorithm>
#include <utility>

namespace ravu {

bool TelemetryJobInbox::push(Job job) {
    std::lock_guard lock(m_mutex);
    if (job.event) {
        if (m_events == m_eventCapacity) {
            m_jobs.erase(std::find_if(m_jobs.begin(), m_jobs.end(), [](const Job& queued) { return queued.event; }));
            --m_events;
            ++m_dropped;
        }
        ++m_events;
    }
    if (job.isWaiter) ++m_waiters;
    m_jobs.push_back(std::move(job));
    const bool wasIdle = !m_draining;
    m_draining = true;
    return wasIdle;
}

std::optional<TelemetryJobInbox::Job> TelemetryJobInbox::pop() {
    std::lock_guard lock(m_mutex);
    if (m_jobs.empty()) {
        m_draining = false;
        return std::nullopt;
    }
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    if (job.event) --m_events;
    if (job.isWaiter) --m_waiters;
    return job;
}

bool TelemetryJobInbox::holdsWork() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.size() > m_waiters;
}

std::uint64_t TelemetryJobInbox::takeDroppedCountOnceNoEventWaits() {
    std::lock_guard lock(m_mutex);
    if (m_events > 0) return 0;
    return std::exchange(m_dropped, 0);
}

}  // namespace ravu
