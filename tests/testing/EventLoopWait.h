#pragma once

// Runs the Qt event loop of the calling thread until a condition holds or a task ends, for a
// bounded time.

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

namespace ravu::testing {

// True when `condition` came true within `milliseconds`; events are handled meanwhile.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

// Handles what is already queued, and what that queues in turn, without waiting for more.
inline void drainEvents() {
    for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
}

// Runs the event loop until `task` ends and gives its result. A task that has not ended after a
// minute (recognition on a loaded machine is slow, but not that slow) ends the test program.
template <class T>
T awaitTask(QCoro::Task<T> task) {
    std::optional<T> result;
    auto keep = [](QCoro::Task<T> awaited, std::optional<T>& out) -> QCoro::Task<> { out.emplace(co_await awaited); };
    auto running = keep(std::move(task), result);
    QTimer tick;
    tick.start(5);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!result && elapsed.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!result) std::abort();  // a transcription that never ends is the fault under test
    return std::move(*result);
}

}  // namespace ravu::testing
