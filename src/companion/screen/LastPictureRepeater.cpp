#include "companion/screen/LastPictureRepeater.h"

#include <pthread.h>

namespace ravu {

LastPictureRepeater::LastPictureRepeater(Repeat repeat) : m_repeat(std::move(repeat)), m_thread([this] { run(); }) {}

LastPictureRepeater::~LastPictureRepeater() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void LastPictureRepeater::pictureArrived(const platform::TimedPicture& picture) {
    std::lock_guard lock(m_mutex);
    m_last = picture;
}

void LastPictureRepeater::frameSent() {
    std::lock_guard lock(m_mutex);
    m_due.reset();
}

void LastPictureRepeater::wantFrame(std::chrono::microseconds wait) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_last || m_due) return;  // nothing to repeat, or a repeat is already due
        m_due = Clock::now() + wait;
    }
    m_wake.notify_all();
}

void LastPictureRepeater::forget() {
    std::lock_guard lock(m_mutex);
    m_last.reset();
    m_due.reset();
}

void LastPictureRepeater::run() {
    pthread_setname_np(pthread_self(), "screen.repeat");
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopping) return;
        if (!m_due) {
            m_wake.wait(lock);
            continue;
        }
        if (Clock::now() < *m_due) {
            m_wake.wait_until(lock, *m_due);
            continue;
        }
        m_due.reset();
        if (!m_last) continue;
        platform::TimedPicture again = *m_last;
        again.timestamp = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch());
        lock.unlock();
        m_repeat(std::move(again));
        lock.lock();
    }
}

}  // namespace ravu
