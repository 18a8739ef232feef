/*
 * Queues delayed actions against a simulated time and runs them on the caller's thread inside
 * advance(), which takes the earliest due one, moves the time to it and repeats.
 */
#pragma once

#include <QPointer>
#include <algorithm>
#include <vector>

#include "companion/ui/ShellClock.h"

namespace ravu::testing {

// A shell clock that moves only when the test advances it; due actions run in time order.
class ManualShellClock final : public ui::ShellClock {
public:
    std::chrono::steady_clock::time_point now() const override { return m_now; }

    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) override {
        m_pending.push_back({m_now + delay, m_sequence++, context, std::move(action)});
    }

    void advance(std::chrono::milliseconds by) {
        const auto until = m_now + by;
        for (;;) {
            auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const auto& a, const auto& b) {
                return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
            });
            if (next == m_pending.end() || next->due > until) break;
            // Taken out of the list before it runs, because the action may call callAfter() and
            // reallocate the vector.
            Pending due = std::move(*next);
            m_pending.erase(next);
            // An action that requeues itself 10 ms ahead counts from its own due time, so
            // advance(30ms) runs it three times.
            m_now = due.due;
            // The QPointer turns null when its object is destroyed, and the action is then
            // dropped.
            if (due.context) due.action();
        }
        m_now = until;
    }

    std::size_t pendingCount() const { return m_pending.size(); }

private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::size_t sequence;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    std::chrono::steady_clock::time_point m_now{std::chrono::hours(1)};
    std::size_t m_sequence = 0;
    std::vector<Pending> m_pending;
};

}  // namespace ravu::testing
