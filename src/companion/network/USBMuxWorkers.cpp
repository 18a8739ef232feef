#include "companion/network/USBMuxWorkers.h"

#include <pthread.h>
#include <sys/socket.h>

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

void USBMuxWorkers::interruptSleeps() {
    {
        std::lock_guard lock(m_mutex);
        ++m_sleepInterruptions;
    }
    m_sleepEnded.notify_all();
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
        workers.swap(m_workers);
    }
    m_sleepEnded.notify_all();
    for (Worker& worker : workers) worker.thread.join();
}

}  // namespace ravu
