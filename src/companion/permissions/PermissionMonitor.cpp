#include "companion/permissions/PermissionMonitor.h"

#include "core/support/PreferencesStore.h"
#include "platform/session/LoginItem.h"
#include "platform/workspace/AccessProbe.h"

namespace ravu {

PermissionMonitor::PermissionMonitor(platform::AccessProbe& access, platform::LoginItem& loginItem,
                                     PreferencesStore& preferences, QObject* parent)
    : QObject(parent), m_access(access), m_loginItem(loginItem), m_preferences(preferences) {
    // From the event loop, not inside the platform's report, which a refresh may rearrange.
    m_refreshSoon.setSingleShot(true);
    m_refreshSoon.setInterval(0);
    connect(&m_refreshSoon, &QTimer::timeout, this, &PermissionMonitor::refresh);
}

void PermissionMonitor::refresh() {
    const bool wasGranted = m_accessibilityGranted;
    const platform::HostAccess access = m_access.probe();
    setAccessibilityGranted(access.inputInjection);
    setScreenRecordingGranted(access.screenCapture);
    readLaunchAtLogin();
    if (!wasGranted && m_accessibilityGranted) applyFirstGrantRule();
}

void PermissionMonitor::applyFirstGrantRule() {
    // Left unrecorded, so the installed program still turns it on at its first grant.
    if (!m_runsInstalled) return;
    if (m_preferences.boolValue(kAutoLoginConfiguredKey).value_or(false)) return;
    // Recorded before registering, so the rule never runs twice, whatever the outcome; a failed
    // save only means the rule may run again at the next launch.
    (void)m_preferences.setBool(kAutoLoginConfiguredKey, true);
    if (m_launchAtLoginEnabled) return;
    (void)m_loginItem.registerItem();  // a failure shows in the status read next
    readLaunchAtLogin();
}

void PermissionMonitor::startPolling() {
    m_access.watch([this] { m_refreshSoon.start(); });
    m_loginItem.watch([this] { m_refreshSoon.start(); });
}

void PermissionMonitor::promptAccessibility() {
    m_access.requestAccess(platform::AccessRequest::byUser);
    refresh();
}

void PermissionMonitor::promptScreenRecording() {
    m_access.requestAccess(platform::AccessRequest::byUser);
    refresh();
}

void PermissionMonitor::clientProven() { m_access.requestAccess(platform::AccessRequest::forClient); }

void PermissionMonitor::toggleLaunchAtLogin() {
    if (m_launchAtLoginEnabled) {
        (void)m_loginItem.unregisterItem();
    } else {
        (void)m_loginItem.registerItem();
    }
    refresh();
}

void PermissionMonitor::readLaunchAtLogin() {
    setLaunchAtLoginEnabled(m_loginItem.status() == platform::LoginItemStatus::enabled);
}

void PermissionMonitor::setAccessibilityGranted(bool granted) {
    if (granted == m_accessibilityGranted) return;
    m_accessibilityGranted = granted;
    Q_EMIT accessibilityGrantedChanged();
}

void PermissionMonitor::setScreenRecordingGranted(bool granted) {
    if (granted == m_screenRecordingGranted) return;
    m_screenRecordingGranted = granted;
    Q_EMIT screenRecordingGrantedChanged();
}

void PermissionMonitor::setLaunchAtLoginEnabled(bool enabled) {
    if (enabled == m_launchAtLoginEnabled) return;
    m_launchAtLoginEnabled = enabled;
    Q_EMIT launchAtLoginEnabledChanged();
}

}  // namespace ravu
