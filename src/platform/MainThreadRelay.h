#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <mutex>

#include "platform/QueuedCall.h"

namespace ravu {

// Lets callbacks on other threads start work on a receiver's thread without ever touching a
// receiver that is gone: the receiver detaches before it is destroyed, and a post made after
// that does nothing. Work already queued is dropped by Qt when the receiver is destroyed.
// Thread-safe; shared by the callbacks that need it.
class MainThreadRelay {
public:
    explicit MainThreadRelay(QObject* receiver) : m_receiver(receiver) {}

    void post(std::function<void()> work) {
        const std::lock_guard lock(m_mutex);
        if (m_receiver == nullptr) return;
        postQueued(m_receiver, std::move(work));
    }

    // At once when called on the receiver's thread (the receiver cannot go away meanwhile, as it
    // is destroyed on that thread), otherwise posted.
    void run(std::function<void()> work) {
        std::unique_lock lock(m_mutex);
        if (m_receiver == nullptr) return;
        if (QThread::currentThread() != m_receiver->thread()) {
            postQueued(m_receiver, std::move(work));
            return;
        }
        lock.unlock();
        work();
    }

    // Called by the receiver's destructor, on the receiver's thread.
    void detach() {
        const std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
    }

private:
    std::mutex m_mutex;  // held while posting, so detach() waits for a post under way
    QObject* m_receiver;
};

}  // namespace ravu
