/*
 * Runs posted tasks one at a time, in posting order, on a thread the queue owns. post appends
 * under the mutex and wakes run, which takes tasks from the front; stop refuses new tasks, lets
 * the queued ones finish and joins the thread.
 */
#include "core/support/SerialQueue.h"

#include <pthread.h>

#include <exception>

#include "core/support/RunAndWait.h"

namespace ravu {

SerialQueue::SerialQueue(std::string threadName) : m_thread([this, name = std::move(threadName)] { run(name); }) {}

SerialQueue::~SerialQueue() { stop(); }

void SerialQueue::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

void SerialQueue::post(Task task) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void SerialQueue::runAndWait(const Task& task) { runOnQueueAndWait(*this, task); }

void SerialQueue::run(const std::string& threadName) {
    // Linux limits a thread name to 15 bytes plus the terminator and rejects a longer one.
    pthread_setname_np(pthread_self(), threadName.substr(0, 15).c_str());
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
        if (m_tasks.empty()) return;  // stopping, and everything queued has run
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // The mutex is free while the task runs, so the task itself can post here without
        // deadlock.
        lock.unlock();
        try {
            task();
        } catch (const std::exception&) {
            // A task's failure stays inside it; the next task still runs.
        }
        lock.lock();
    }
}

}  // namespace ravu
