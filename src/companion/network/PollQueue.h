#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ravu {

// A named thread that runs posted tasks one at a time in order, one-shot timers, and optionally a
// handler whenever one watched descriptor is readable (or has ended). Tasks, timers and the watch
// handler never run at the same time, and a task posted while the queue waits runs before the
// handler that the same wait woke for. Unlike the plain SerialQueue it waits in poll(), so it can
// wait on a descriptor and a deadline, and it may be destroyed from one of its own tasks.
//
// Destroying the queue runs the tasks already posted (they find their owner gone through the
// weak references they hold), drops pending timers and the watch, and ends the thread: joined
// when destroyed from another thread, left to finish on its own when destroyed from a task of
// its own.
class PollQueue {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;
    using Clock = std::chrono::steady_clock;

    explicit PollQueue(std::string label);
    ~PollQueue();
    PollQueue(const PollQueue&) = delete;
    PollQueue& operator=(const PollQueue&) = delete;

    bool isCurrent() const;

    void post(Task task);
    // Runs the task on the queue and waits for it to finish; runs it at once on the queue itself.
    void runAndWait(const Task& task);
    TimerId postAfter(Clock::duration delay, Task task);
    // Safe for a timer that already fired or was cancelled.
    void cancelTimer(TimerId id);

    // Calls `handler` on the queue while `fd` is readable. The queue never closes `fd`; stop the
    // watch before closing it. Replaces any earlier watch.
    void watchReadable(int fd, Task handler);
    // A paused watch keeps its descriptor but is not polled (back-pressure).
    void setWatchPaused(bool paused);
    void stopWatching();

private:
    struct State;
    static void run(const std::shared_ptr<State>& state);
    void wakeIfWaiting() const;

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}  // namespace ravu
