#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <optional>

namespace ravu::ui {
class ShellClock;

// Handles what the desktop and the server ask of the application as a whole: reopen requests,
// bring-to-front notifications and termination. The two hooks exist once the tray item (or,
// without a tray, the window) has been set up; until then requests only do what needs no window.
// Main thread.
class ApplicationDelegate final : public QObject {
    Q_OBJECT
public:
    // A peer that keeps asking to pair cannot keep pulling the window to the front.
    static constexpr std::chrono::milliseconds kPairRequestOpenInterval{3000};

    ApplicationDelegate(ShellClock& clock, std::function<void()> flushTelemetry, QObject* parent = nullptr);

    void setOpenSetupWindow(std::function<void()> open) { m_openSetupWindow = std::move(open); }
    void setOnWillTerminate(std::function<void()> hook) { m_onWillTerminate = std::move(hook); }

    // The server's incoming-pairing-request hook and its bring-to-front signal (connected queued,
    // so it runs after the posting code has returned): both show the window, together at most
    // once per interval.
    void openForPairRequest();
    // A second launch of the application.
    void handleReopen();
    // Runs the termination hook, then starts the telemetry flush without waiting for it.
    void applicationWillTerminate();

private:
    void openSetupWindow();

    ShellClock& m_clock;
    std::function<void()> m_flushTelemetry;
    std::function<void()> m_openSetupWindow;
    std::function<void()> m_onWillTerminate;
    std::optional<std::chrono::steady_clock::time_point> m_lastPairRequestOpen;
};

}  // namespace ravu::ui
