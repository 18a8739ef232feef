#include <time.h>

#include <QTimer>
#include <thread>

#include "companion/input/InputClock.h"

namespace ravu {

namespace {

std::chrono::nanoseconds clockNow(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::chrono::milliseconds wholeMilliseconds(std::chrono::microseconds duration) {
    return std::max(std::chrono::milliseconds(1), std::chrono::round<std::chrono::milliseconds>(duration));
}

class QtRepeatingTimer final : public RepeatingTimer {
public:
    QtRepeatingTimer(std::chrono::microseconds interval, QObject* context, std::function<void()> action) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(wholeMilliseconds(interval));
        QObject::connect(&m_timer, &QTimer::timeout, context, std::move(action));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

}  // namespace

std::chrono::nanoseconds SystemInputClock::monotonicNow() const { return clockNow(CLOCK_BOOTTIME); }

double SystemInputClock::uptimeSeconds() const {
    return std::chrono::duration<double>(clockNow(CLOCK_MONOTONIC)).count();
}

void SystemInputClock::block(std::chrono::microseconds duration) { std::this_thread::sleep_for(duration); }

void SystemInputClock::callAfter(std::chrono::microseconds delay, QObject* context, std::function<void()> action) {
    QTimer::singleShot(wholeMilliseconds(delay), Qt::PreciseTimer, context, std::move(action));
}

std::unique_ptr<RepeatingTimer> SystemInputClock::startRepeating(std::chrono::microseconds interval, QObject* context,
                                                                 std::function<void()> action) {
    return std::make_unique<QtRepeatingTimer>(interval, context, std::move(action));
}

}  // namespace ravu
