#include "companion/network/USBMuxWorkers.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace ravu {

void USBMuxWorkers::spawn(const char* threadName, std::function<void()> body) {
    std::lock_guard lock(m_mutex);
    if (m_shuttingDown) return;
    std::erase_if(m_workers, [](Worker& worker) {
        if (!*worker.finished) return false;
        worker.thread.join();
        return true;
    });
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([threadName, body = std::move(body), finished] {
        pthread_setname_np(pthread_self(), threadName);
        body();
        *finished = true;
    });
    m_workers.push_back({std::move(thread), std::move(finished)});
}

void USBMuxWorkers::sleepFor(std::chrono::milliseconds delay) {
    std::unique_lock lock(m_mutex);
    const std::uint64_t seen = m_sleepInterruptions;
    m_sleepEnded.wait_for(lock, delay, [&] { return m_shuttingDown || m_sleepInterruptions != seen; });
}

std::uint64_t USBMuxWorkers::interruptions() {
    std::lock_guard lock(m_mutex);
    return m_sleepInterruptions;
}

bool USBMuxWorkers::waitReadable(int fd, std::uint64_t since, std::chrono::milliseconds timeout) {
    const int waker = ::eventfd(0, EFD_CLOEXEC);
    if (waker < 0) return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_shuttingDown || m_sleepInterruptions != since) {
            ::close(waker);
            return false;
        }
        m_waitWakers.insert(waker);
    }
    pollfd descriptors[2] = {{fd, POLLIN, 0}, {waker, POLLIN, 0}};
    int ready = 0;
    do {
        ready = ::poll(descriptors, 2, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    {
        std::lock_guard lock(m_mutex);
        m_waitWakers.erase(waker);
    }
    ::close(waker);
    return ready > 0 && descriptors[1].revents == 0;
}

void USBMuxWorkers::interruptSleeps() {
    {
        std::lock_guard lock(m_mutex);
        ++m_sleepInterruptions;
        wakeWaits();
    }
    m_sleepEnded.notify_all();
}

// Under the lock.
void USBMuxWorkers::wakeWaits() {
    const std::uint64_t one = 1;
    for (const int waker : m_waitWakers) (void)!::write(waker, &one, sizeof one);
}

bool USBMuxWorkers::trackAttempt(int fd) {
    std::lock_guard lock(m_mutex);
    if (m_shuttingDown) return false;
    m_attemptFDs.insert(fd);
    return true;
}

void USBMuxWorkers::untrackAttempt(int fd) {
    std::lock_guard lock(m_mutex);
    m_attemptFDs.erase(fd);
}

void USBMuxWorkers::shutdown() {
    std::vector<Worker> workers;
    {
        std::lock_guard lock(m_mutex);
        m_shuttingDown = true;
        for (const int fd : m_attemptFDs) ::shutdown(fd, SHUT_RDWR);
        wakeWaits();
        workers.swap(m_workers);
    }
    m_sleepEnded.notify_all();
    for (Worker& worker : workers) worker.thread.join();
}

}  // namespace ravu
