#pragma once

// Runs the Qt event loop of the calling thread until a condition holds, for a bounded time.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <chrono>
#include <functional>

namespace ravu::testing {

// True when `condition` came true within `timeout`. Events are handled meanwhile and the thread
// sleeps between them; a tick wakes it every millisecond to look at conditions that other threads
// or plain sockets change without an event. (processEvents with a time limit never waits for
// events: a wait built on it spins a core, which the work waited for then lacks on a busy machine.)
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const QDeadlineTimer deadline(timeout);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // What those events queued in turn (a close's clean-up after the close): the condition
        // is looked at once the work of the wake-up has settled.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return condition();
}

// Handles events for `duration`: what should not happen has had its chance.
inline void handleEventsFor(std::chrono::milliseconds duration) {
    waitUntil([] { return false; }, duration);
}

// Handles what is already queued, and what that queues in turn, without waiting for more.
inline void drainEvents() {
    for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
}

}  // namespace ravu::testing
