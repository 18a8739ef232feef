#pragma once

#include <QObject>
#include <chrono>
#include <functional>

namespace ravu::ui {

// Time for the interface's delayed and rate-limited actions (the first-run opening, the
// bring-to-front limit, feedback titles that fall back), so tests can drive them. Main thread.
class ShellClock {
public:
    virtual ~ShellClock() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
    // Runs `action` once after `delay` on the main thread, unless `context` is gone by then.
    virtual void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) = 0;
};

// The steady clock and Qt's single-shot timers.
class SystemShellClock final : public ShellClock {
public:
    std::chrono::steady_clock::time_point now() const override;
    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) override;
};

}  // namespace ravu::ui
