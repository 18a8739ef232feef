#pragma once

#include <QMetaObject>
#include <QObject>
#include <type_traits>
#include <utility>

#include "core/support/HandOff.h"

namespace ravu {

// Runs `work` later on the thread of `receiver`, through its event queue, from any thread; dropped
// unrun if the receiver is destroyed first. Whatever the posting thread did before the post
// happens before the work, and ThreadSanitizer is told so (it cannot see into Qt's queue).
template <class Work>
void postQueued(QObject* receiver, Work&& work);

namespace detail {

// The work as the queued call holds it. Each construction marks its own address as handed over:
// the last one is the copy inside Qt's queued call, which the receiving thread then calls or
// destroys, taking the hand-off first. The call runs and destroys the work on the receiving
// thread; the poster may still hold the queued call then and destroys the moved-from rest, after
// the call's hand-off back.
template <class Work>
class HandedOverWork {
public:
    explicit HandedOverWork(Work work) : m_work(std::move(work)) { handoff::release(this); }
    HandedOverWork(HandedOverWork&& other) noexcept(std::is_nothrow_move_constructible_v<Work>)
        : m_work(std::move(other.m_work)) {
        handoff::release(this);
    }
    HandedOverWork(const HandedOverWork&) = delete;
    HandedOverWork& operator=(const HandedOverWork&) = delete;
    HandedOverWork& operator=(HandedOverWork&&) = delete;
    ~HandedOverWork() { handoff::acquire(this); }

    void operator()() {
        handoff::acquire(this);
        {
            Work work = std::move(m_work);
            work();
        }
        handoff::release(this);
    }

private:
    Work m_work;
};

}  // namespace detail

template <class Work>
void postQueued(QObject* receiver, Work&& work) {
    QMetaObject::invokeMethod(receiver, detail::HandedOverWork<std::decay_t<Work>>(std::forward<Work>(work)),
                              Qt::QueuedConnection);
}

}  // namespace ravu
