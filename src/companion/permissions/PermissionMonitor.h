#pragma once

#include <QObject>
#include <QTimer>
#include <string_view>

namespace ravu {
class PreferencesStore;
namespace platform {
class AccessProbe;
class LoginItem;
}  // namespace platform

// Watches what the companion may do on this desktop (inject input, capture the screen) and
// whether it starts at login. The flags change only through refresh(), which runs again whenever
// the platform reports a change (nothing is polled while it can report them). On the first grant
// of input access the login item is registered once for good, by an installed program only: from
// a build folder the entry would point into it. Main thread.
class PermissionMonitor final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY accessibilityGrantedChanged)
    Q_PROPERTY(bool screenRecordingGranted READ screenRecordingGranted NOTIFY screenRecordingGrantedChanged)
    Q_PROPERTY(bool launchAtLoginEnabled READ launchAtLoginEnabled NOTIFY launchAtLoginEnabledChanged)
    // False for a program run from a build folder, which never turns launching at login on itself.
    Q_PROPERTY(bool runsInstalled READ runsInstalled CONSTANT)

public:
    // Set once the first grant registered the login item (or tried to).
    static constexpr std::string_view kAutoLoginConfiguredKey = "ravu.autoLoginConfigured.v1";

    PermissionMonitor(platform::AccessProbe& access, platform::LoginItem& loginItem, PreferencesStore& preferences,
                      QObject* parent = nullptr);

    bool accessibilityGranted() const { return m_accessibilityGranted; }
    bool screenRecordingGranted() const { return m_screenRecordingGranted; }
    bool launchAtLoginEnabled() const { return m_launchAtLoginEnabled; }
    bool runsInstalled() const { return m_runsInstalled; }
    // Before the first refresh.
    void setRunsInstalled(bool installed) { m_runsInstalled = installed; }

    void refresh();
    // From now on, every change the platform reports is followed by a refresh (one for several
    // reported together). Calling it again changes nothing.
    void startPolling();
    // Where the desktop asks the user (Wayland's consent dialog), the prompts ask again for what
    // is missing; X11 has nothing to grant and no settings pane to open: they only look again.
    Q_INVOKABLE void promptAccessibility();
    Q_INVOKABLE void promptScreenRecording();
    // A client proved it holds the pairing key: where the desktop asks, it is asked now unless
    // it was already (Wayland asks once per session, not at every start). Answers show in the
    // flags once the desktop gives them (after startPolling()).
    void clientProven();
    // Decided by the flag as last refreshed, not by a fresh look; failures show in the refresh.
    Q_INVOKABLE void toggleLaunchAtLogin();

Q_SIGNALS:
    void accessibilityGrantedChanged();
    void screenRecordingGrantedChanged();
    void launchAtLoginEnabledChanged();

private:
    void applyFirstGrantRule();
    void readLaunchAtLogin();
    void setAccessibilityGranted(bool granted);
    void setScreenRecordingGranted(bool granted);
    void setLaunchAtLoginEnabled(bool enabled);

    platform::AccessProbe& m_access;
    platform::LoginItem& m_loginItem;
    PreferencesStore& m_preferences;
    bool m_accessibilityGranted = false;
    bool m_screenRecordingGranted = false;
    bool m_launchAtLoginEnabled = false;
    bool m_runsInstalled = true;
    QTimer m_refreshSoon;
};

}  // namespace ravu
