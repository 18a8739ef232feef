#include "companion/network/PollQueue.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "companion/ApplicationIdentifier.h"
#include "core/support/RunAndWait.h"

namespace ravu {

struct PollQueue::State {
    struct Timer {
        TimerId id;
        Clock::time_point due;
        Task task;
    };

    std::string label;
    int wakeFd = -1;
    std::mutex mutex;
    std::deque<Task> tasks;
    std::vector<Timer> timers;
    TimerId nextTimerId = 1;
    int watchFd = -1;
    bool watchPaused = false;
    std::uint64_t watchGeneration = 0;  // tells a handler from a poll round before a re-watch
    std::shared_ptr<Task> watchHandler;
    bool stopping = false;
    bool waiting = false;  // the thread is in poll(), or about to be: only then must it be woken

    explicit State(std::string queueLabel) : label(std::move(queueLabel)) {
        wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wakeFd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    ~State() { ::close(wakeFd); }

    // Callers wake the thread before they release the mutex: once it is released, the queue may
    // run a task that destroys the PollQueue, and with it the caller's way to this state.
    void wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    }

    void drainWake() const {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto bytesRead = ::read(wakeFd, &count, sizeof count);
    }
};

namespace {

// The OS keeps 15 characters of a thread name: drop the application's prefix, which every queue
// shares.
void nameCurrentThread(const std::string& label) {
    std::string name = label;
    const std::string prefix = std::string(kReverseDomainPrefix) + ".";
    if (name.starts_with(prefix)) name.erase(0, prefix.size());
    name.resize(std::min<std::size_t>(name.size(), 15));
    pthread_setname_np(pthread_self(), name.c_str());
}

int pollTimeoutMs(std::optional<PollQueue::Clock::time_point> due) {
    if (!due) return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - PollQueue::Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, 60'000));
}

}  // namespace

PollQueue::PollQueue(std::string label) : m_state(std::make_shared<State>(std::move(label))) {
    m_thread = std::thread([state = m_state] { run(state); });
}

PollQueue::~PollQueue() {
    std::vector<State::Timer> droppedTimers;
    std::shared_ptr<Task> droppedHandler;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        droppedTimers.swap(m_state->timers);
        droppedHandler.swap(m_state->watchHandler);
        m_state->watchFd = -1;
        ++m_state->watchGeneration;
    }
    m_state->wake();
    if (isCurrent()) {
        m_thread.detach();
    } else {
        m_thread.join();
    }
}

bool PollQueue::isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

// A queue that is running reads its tasks and its watch again before it next waits: only a
// waiting one needs the wake descriptor (two system calls per task saved while it is busy).
void PollQueue::wakeIfWaiting() const {
    if (m_state->waiting) m_state->wake();
}

void PollQueue::post(Task task) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->tasks.push_back(std::move(task));
        wakeIfWaiting();
    }
}

void PollQueue::runAndWait(const Task& task) { runOnQueueAndWait(*this, task); }

PollQueue::TimerId PollQueue::postAfter(Clock::duration delay, Task task) {
    TimerId id = 0;
    {
        std::lock_guard lock(m_state->mutex);
        id = m_state->nextTimerId++;
        m_state->timers.push_back({id, Clock::now() + delay, std::move(task)});
        wakeIfWaiting();
    }
    return id;
}

void PollQueue::cancelTimer(TimerId id) {
    Task dropped;
    std::lock_guard lock(m_state->mutex);
    auto& timers = m_state->timers;
    const auto it = std::find_if(timers.begin(), timers.end(), [id](const auto& timer) { return timer.id == id; });
    if (it == timers.end()) return;
    dropped = std::move(it->task);
    timers.erase(it);
}

void PollQueue::watchReadable(int fd, Task handler) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->watchFd = fd;
        m_state->watchPaused = false;
        m_state->watchHandler = std::make_shared<Task>(std::move(handler));
        ++m_state->watchGeneration;
        wakeIfWaiting();
    }
}

void PollQueue::setWatchPaused(bool paused) {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->watchPaused == paused) return;
        m_state->watchPaused = paused;
        wakeIfWaiting();
    }
}

void PollQueue::stopWatching() {
    std::shared_ptr<Task> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->watchFd = -1;
        dropped.swap(m_state->watchHandler);
        ++m_state->watchGeneration;
        wakeIfWaiting();
    }
}

// One round: a posted task first, then a due timer, else wait for the wake descriptor, the
// watched descriptor or the next timer.
void PollQueue::run(const std::shared_ptr<State>& state) {
    nameCurrentThread(state->label);
    for (;;) {
        std::unique_lock lock(state->mutex);
        state->waiting = false;
        if (!state->tasks.empty()) {
            Task task = std::move(state->tasks.front());
            state->tasks.pop_front();
            lock.unlock();
            task();
            continue;
        }
        if (state->stopping) return;

        std::optional<Clock::time_point> nextDue;
        auto earliest = std::min_element(state->timers.begin(), state->timers.end(),
                                         [](const auto& a, const auto& b) { return a.due < b.due; });
        if (earliest != state->timers.end()) {
            if (earliest->due <= Clock::now()) {
                Task task = std::move(earliest->task);
                state->timers.erase(earliest);
                lock.unlock();
                task();
                continue;
            }
            nextDue = earliest->due;
        }

        pollfd fds[2] = {{state->wakeFd, POLLIN, 0}, {-1, POLLIN, 0}};
        nfds_t count = 1;
        const std::uint64_t generation = state->watchGeneration;
        std::shared_ptr<Task> handler;
        if (state->watchFd >= 0 && !state->watchPaused) {
            fds[1].fd = state->watchFd;
            handler = state->watchHandler;
            count = 2;
        }
        state->waiting = true;
        lock.unlock();

        if (::poll(fds, count, pollTimeoutMs(nextDue)) <= 0) continue;
        if (fds[0].revents != 0) state->drainWake();
        if (count < 2 || fds[1].revents == 0) continue;

        lock.lock();
        // Tasks posted while it waited run first: they were asked for before this readiness was
        // seen (a receive replaced before its bytes came must not be handed them). The descriptor
        // stays readable, so the next round finds it again.
        if (!state->tasks.empty()) continue;
        const bool stillWatched = state->watchGeneration == generation && !state->watchPaused;
        if (stillWatched && (fds[1].revents & POLLNVAL) != 0) {
            // Closed behind the watch: stop polling it rather than spin.
            state->watchFd = -1;
            state->watchHandler.reset();
            ++state->watchGeneration;
        }
        lock.unlock();
        if (stillWatched && (fds[1].revents & POLLNVAL) == 0) (*handler)();
    }
}

}  // namespace ravu
