/*
 * Delays go through Qt's event loop as single-shot timers, and now() reads the monotonic clock,
 * which wall-clock changes leave alone.
 */
#include "companion/ui/ShellClock.h"

#include <QTimer>

namespace ravu::ui {

std::chrono::steady_clock::time_point SystemShellClock::now() const { return std::chrono::steady_clock::now(); }

void SystemShellClock::callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) {
    QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(action));
}

}  // namespace ravu::ui
