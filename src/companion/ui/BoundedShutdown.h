#pragma once

#include <chrono>
#include <functional>

namespace ravu::ui {

// Starts a shutdown that reports its end through `done` (called on the main thread) and keeps the
// main thread's event loop running until then or until `limit` has passed, so main-thread steps
// of the shutdown still make progress. True when it finished in time.
bool runShutdownWithin(const std::function<void(std::function<void()> done)>& startShutdown,
                       std::chrono::milliseconds limit);

}  // namespace ravu::ui
