#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace ravu {

// A running repeating timer; destroying it stops the timer.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
};

// The injector's view of time: its two clocks, its short blocking pauses and its main-thread
// timers, so that time windows, pacing and momentum are driven by the tests' own clock.
class InputClock {
public:
    virtual ~InputClock() = default;

    // Monotonic, and keeps counting while the machine sleeps.
    virtual std::chrono::nanoseconds monotonicNow() const = 0;
    // Seconds since boot, without the time asleep.
    virtual double uptimeSeconds() const = 0;
    // Blocks the calling thread.
    virtual void block(std::chrono::microseconds duration) = 0;
    // Runs `action` once on the main thread after `delay`, unless `context` is destroyed first.
    virtual void callAfter(std::chrono::microseconds delay, QObject* context, std::function<void()> action) = 0;
    // Runs `action` on the main thread every `interval` until the timer or `context` is destroyed.
    virtual std::unique_ptr<RepeatingTimer> startRepeating(std::chrono::microseconds interval, QObject* context,
                                                           std::function<void()> action) = 0;
};

// The system's clocks and Qt's precise timers, whose whole milliseconds round the intervals.
class SystemInputClock final : public InputClock {
public:
    std::chrono::nanoseconds monotonicNow() const override;
    double uptimeSeconds() const override;
    void block(std::chrono::microseconds duration) override;
    void callAfter(std::chrono::microseconds delay, QObject* context, std::function<void()> action) override;
    std::unique_ptr<RepeatingTimer> startRepeating(std::chrono::microseconds interval, QObject* context,
                                                   std::function<void()> action) override;
};

}  // namespace ravu
