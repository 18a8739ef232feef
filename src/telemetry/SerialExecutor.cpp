#include "telemetry/SerialExecutor.h"

#include <pthread.h>

namespace ravu {

SerialExecutor::SerialExecutor(std::string threadName)
    : m_thread([this, name = std::move(threadName)] { run(name); }) {}

SerialExecutor::~SerialExecutor() { stop(); }

void SerialExecutor::submit(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialExecutor::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

void SerialExecutor::run(const std::string& threadName) {
    pthread_setname_np(pthread_self(), threadName.substr(0, 15).c_str());
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) return;  // stopping, and everything submitted before has run
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        try {
            job();
        } catch (const std::exception&) {
            // A job's failure stays inside it; the next job still runs.
        }
        lock.lock();
    }
}

}  // namespace ravu
