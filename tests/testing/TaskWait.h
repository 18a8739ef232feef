#pragma once

// Runs the Qt event loop of the calling thread until a coroutine's task ends.

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>
#include <optional>
#include <utility>

namespace ravu::testing {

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
