#include <QDBusMessage>
#include <QDBusObjectPath>

#include "platform/Logging.h"
#include "platform/portal/RemoteDesktopPortal.h"

// The input half of the portal session: Notify* calls, one at a time. The portal may handle the
// calls of one connection on several threads, so a call sent before the previous one was
// answered can overtake it (a key's release before its press, Shift around the wrong key):
// each waits for the answer to the one before. Relative moves that wait together are added up.
// A call the session lacks the device for is not sent at all, and said once.
namespace ravu::platform {

namespace {

constexpr std::uint32_t kReleased = 0;
constexpr std::uint32_t kPressed = 1;

}  // namespace

std::uint32_t RemoteDesktopPortal::devices() const {
    std::lock_guard lock(m_mutex);
    return m_grant.devices;
}

bool RemoteDesktopPortal::notify(std::uint32_t device, const char* method, QList<QVariant> arguments,
                                 const QVariantMap& options) {
    if (m_session.isEmpty() || (devices() & device) == 0) {
        if (!m_saidNotAllowed) {
            qCWarning(lcInput, "input is not posted: the desktop has not allowed remote control of its %s%s",
                      device == PortalDevices::kKeyboard ? "keyboard" : "pointer",
                      m_session.isEmpty() ? " (no remote desktop session)" : "");
        }
        m_saidNotAllowed = true;
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.RemoteDesktop"), QString::fromLatin1(method));
    arguments.prepend(options);
    arguments.prepend(QVariant::fromValue(QDBusObjectPath(m_session)));
    call.setArguments(arguments);
    if (!m_waiting.empty() && call.member() == QLatin1String("NotifyPointerMotion") &&
        m_waiting.back().member() == call.member()) {
        QList<QVariant> summed = m_waiting.back().arguments();
        summed[2] = summed[2].toDouble() + arguments[2].toDouble();
        summed[3] = summed[3].toDouble() + arguments[3].toDouble();
        m_waiting.back().setArguments(summed);
        return true;
    }
    if (m_waiting.size() >= kMostWaitingCalls) {
        if (m_droppedCalls++ == 0)
            qCWarning(lcInput, "the desktop does not keep up with the input: events are dropped");
        return false;
    }
    m_waiting.push_back(call);
    sendNextNotify();
    return true;
}

void RemoteDesktopPortal::sendNextNotify() {
    if (m_notifyInFlight || m_waiting.empty()) return;
    const QDBusMessage call = m_waiting.front();
    m_waiting.pop_front();
    m_notifyInFlight = m_bus.callWithCallback(call, this, SLOT(onNotifyDone()), SLOT(onNotifyFailed(QDBusError)),
                                              static_cast<int>(kNotifyTimeout.count()));
    if (!m_notifyInFlight) sendNextNotify();
}

void RemoteDesktopPortal::onNotifyDone() {
    m_failedNotifies = 0;
    m_droppedCalls = 0;
    m_notifyInFlight = false;
    sendNextNotify();
}

// Refusals come in runs (a session that lost a device refuses everything): the first of a run is
// logged, and how many followed when it ends.
void RemoteDesktopPortal::onNotifyFailed(const QDBusError& error) {
    if (m_failedNotifies++ == 0) {
        qCWarning(lcInput, "the desktop refused an input event: %s", qPrintable(error.message()));
    }
    m_notifyInFlight = false;
    sendNextNotify();
}

void RemoteDesktopPortal::notifyKeyboardKeycode(int evdevCode, bool pressed) {
    notify(PortalDevices::kKeyboard, "NotifyKeyboardKeycode", {evdevCode, pressed ? kPressed : kReleased});
}

void RemoteDesktopPortal::notifyKeyboardKeysym(std::uint32_t keysym, bool pressed) {
    notify(PortalDevices::kKeyboard, "NotifyKeyboardKeysym",
           {static_cast<int>(keysym), pressed ? kPressed : kReleased});
}

void RemoteDesktopPortal::notifyPointerMotion(double dx, double dy) {
    notify(PortalDevices::kPointer, "NotifyPointerMotion", {dx, dy});
}

void RemoteDesktopPortal::notifyPointerMotionAbsolute(std::uint32_t streamNode, double x, double y) {
    notify(PortalDevices::kPointer, "NotifyPointerMotionAbsolute", {streamNode, x, y});
}

void RemoteDesktopPortal::notifyPointerButton(int evdevButton, bool pressed) {
    notify(PortalDevices::kPointer, "NotifyPointerButton", {evdevButton, pressed ? kPressed : kReleased});
}

void RemoteDesktopPortal::notifyPointerAxis(double dx, double dy, bool finish) {
    notify(PortalDevices::kPointer, "NotifyPointerAxis", {dx, dy}, {{QStringLiteral("finish"), finish}});
}

void RemoteDesktopPortal::notifyPointerAxisDiscrete(PointerAxis axis, int steps) {
    notify(PortalDevices::kPointer, "NotifyPointerAxisDiscrete", {static_cast<std::uint32_t>(axis), steps});
}

}  // namespace ravu::platform
