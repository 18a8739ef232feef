#include "companion/ui/ApplicationDelegate.h"

#include "companion/ui/ShellClock.h"

namespace ravu::ui {

ApplicationDelegate::ApplicationDelegate(ShellClock& clock, std::function<void()> flushTelemetry, QObject* parent)
    : QObject(parent), m_clock(clock), m_flushTelemetry(std::move(flushTelemetry)) {}

void ApplicationDelegate::openForPairRequest() {
    if (!m_openSetupWindow) return;
    const auto now = m_clock.now();
    if (m_lastPairRequestOpen && now - *m_lastPairRequestOpen < kPairRequestOpenInterval) return;
    m_lastPairRequestOpen = now;
    openSetupWindow();
}

void ApplicationDelegate::handleReopen() { openSetupWindow(); }

void ApplicationDelegate::applicationWillTerminate() {
    if (m_onWillTerminate) m_onWillTerminate();
    if (m_flushTelemetry) m_flushTelemetry();
}

void ApplicationDelegate::openSetupWindow() {
    if (m_openSetupWindow) m_openSetupWindow();
}

}  // namespace ravu::ui
