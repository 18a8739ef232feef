#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace ravu {

// One named worker thread that runs posted tasks one at a time, in the order they were posted.
// Destruction stops the queue.
class SerialQueue {
public:
    using Task = std::function<void()>;

    // `threadName` is cut to the 15 characters a Linux thread name holds.
    explicit SerialQueue(std::string threadName);
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Never blocks on the tasks themselves. After stop() tasks are dropped without running.
    void post(Task task);

    // Runs the tasks already posted, then ends the thread. Not from a task, and no runAndWait
    // after it.
    void stop();

    // Runs `task` on the queue after everything posted before it and returns when it is done.
    // Called from the queue's own thread it runs at once, so a task may use it without deadlock.
    void runAndWait(const Task& task);

    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run(const std::string& threadName);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;  // last: starts once the fields above exist
};

}  // namespace ravu
