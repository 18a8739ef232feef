#pragma once

// Runs the Qt event loop of the calling thread until a condition holds, for a bounded time.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace ravu::testing {

// True when `condition` came true within `milliseconds`; events are handled meanwhile.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

}  // namespace ravu::testing
