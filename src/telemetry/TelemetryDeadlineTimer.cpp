#include "telemetry/TelemetryDeadlineTimer.h"

#include <pthread.h>

namespace ravu {

TelemetryDeadlineTimer::TelemetryDeadlineTimer(TelemetryClock& clock, std::function<void()> onDue)
    : m_clock(clock), m_onDue(std::move(onDue)), m_thread([this](std::stop_token stop) { run(stop); }) {}

TelemetryDeadlineTimer::~TelemetryDeadlineTimer() {
    m_thread.request_stop();
    if (m_thread.joinable()) m_thread.join();
}

void TelemetryDeadlineTimer::arm(std::chrono::steady_clock::time_point deadline) {
    {
        std::lock_guard lock(m_mutex);
        if (m_deadline) return;
        m_deadline = deadline;
    }
    m_armed.notify_all();
}

void TelemetryDeadlineTimer::run(std::stop_token stop) {
    pthread_setname_np(pthread_self(), "ravu-tele-write");
    for (;;) {
        std::chrono::steady_clock::time_point deadline;
        {
            std::unique_lock lock(m_mutex);
            if (!m_armed.wait(lock, stop, [this] { return m_deadline.has_value(); })) return;
            deadline = *m_deadline;
        }
        if (!m_clock.sleepUntil(deadline, stop)) return;
        {
            std::lock_guard lock(m_mutex);
            m_deadline.reset();
        }
        m_onDue();
    }
}

}  // namespace ravu
