#pragma once

// A clock for the input injector that moves only when the test says so. Timers fire inside
// advance() in time order, each at its own due time; block() moves time without firing anything,
// as a blocked main thread would, and records the pause.

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "companion/input/InputClock.h"

namespace ravu::testing {

class ManualInputClock final : public InputClock {
public:
    std::chrono::nanoseconds monotonicNow() const override { return m_now; }
    double uptimeSeconds() const override { return kUptimeStart + std::chrono::duration<double>(m_now).count(); }
    void block(std::chrono::microseconds duration) override {
        m_blocks.push_back(duration);
        m_now += duration;
    }
    void callAfter(std::chrono::microseconds delay, QObject* context, std::function<void()> action) override {
        auto timer = std::make_shared<Timer>(Timer{m_now + delay, {}, context, std::move(action)});
        m_timers.push_back(timer);
    }
    std::unique_ptr<RepeatingTimer> startRepeating(std::chrono::microseconds interval, QObject* context,
                                                   std::function<void()> action) override {
        auto timer = std::make_shared<Timer>(Timer{m_now + interval, interval, context, std::move(action)});
        m_timers.push_back(timer);
        return std::make_unique<Handle>(timer);
    }

    // Moves time forward, firing every timer that falls due on the way.
    void advance(std::chrono::nanoseconds duration) {
        const auto target = m_now + duration;
        while (auto timer = nextDue(target)) {
            m_now = std::max(m_now, timer->due);
            if (timer->context.isNull()) {
                timer->cancelled = true;
                continue;
            }
            if (timer->interval.count() > 0) {
                timer->due += timer->interval;
            } else {
                timer->cancelled = true;
            }
            timer->action();
        }
        m_now = std::max(m_now, target);
        std::erase_if(m_timers, [](const auto& timer) { return timer->cancelled; });
    }

    const std::vector<std::chrono::microseconds>& blocks() const { return m_blocks; }
    // Timers that have not fired or been stopped yet.
    std::size_t pendingTimers() const {
        return static_cast<std::size_t>(std::count_if(m_timers.begin(), m_timers.end(), [](const auto& timer) {
            return !timer->cancelled && !timer->context.isNull();
        }));
    }

private:
    // Uptime starts above zero, like a machine that has been running a while.
    static constexpr double kUptimeStart = 1000.0;

    struct Timer {
        std::chrono::nanoseconds due;
        std::chrono::microseconds interval;
        QPointer<QObject> context;
        std::function<void()> action;
        bool cancelled = false;
    };
    class Handle final : public RepeatingTimer {
    public:
        explicit Handle(std::shared_ptr<Timer> timer) : m_timer(std::move(timer)) {}
        ~Handle() override { m_timer->cancelled = true; }

    private:
        std::shared_ptr<Timer> m_timer;
    };

    std::shared_ptr<Timer> nextDue(std::chrono::nanoseconds limit) const {
        std::shared_ptr<Timer> next;
        for (const auto& timer : m_timers) {
            if (timer->cancelled || timer->due > limit) continue;
            if (!next || timer->due < next->due) next = timer;
        }
        return next;
    }

    std::chrono::nanoseconds m_now{0};
    std::vector<std::shared_ptr<Timer>> m_timers;
    std::vector<std::chrono::microseconds> m_blocks;
};

}  // namespace ravu::testing
