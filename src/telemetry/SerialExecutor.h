#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace ravu {

// One named thread that runs submitted jobs one at a time, in the order they were submitted.
class SerialExecutor {
public:
    explicit SerialExecutor(std::string threadName);
    ~SerialExecutor();  // stop()

    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // Never blocks on the jobs themselves. After stop() jobs are dropped without running.
    void submit(std::function<void()> job);

    // Runs the jobs already submitted, then ends the thread. Not from a job.
    void stop();

private:
    void run(const std::string& threadName);

    std::mutex m_mutex;  // guards m_jobs and m_stopping
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace ravu
