#include "companion/ui/ApplicationDelegate.h"

#include "companion/ui/BringToFrontNotifier.h"
#include "companion/ui/ShellClock.h"

namespace ravu::ui {

ApplicationDelegate::ApplicationDelegate(ShellClock& clock, std::function<void()> flushTelemetry, QObject* parent)
    : QObject(parent), m_clock(clock), m_flushTelemetry(std::move(flushTelemetry)) {}

void ApplicationDelegate::observeBringToFront(BringToFrontNotifier& notifier) {
    connect(&notifier, &BringToFrontNotifier::posted, this, &ApplicationDelegate::openForPairRequest,
            Qt::QueuedConnection);
}

void ApplicationDelegate::openForPairRequest() {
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
