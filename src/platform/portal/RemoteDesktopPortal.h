#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>

#include "platform/events/RemoteDesktopInput.h"
#include "platform/portal/PortalGrant.h"

namespace ravu {
class PreferencesStore;
}

namespace ravu::platform {

// One remote desktop session of the desktop portal for input and screen together: CreateSession,
// SelectDevices (keyboard and pointer), ScreenCast's SelectSources on the same session (every
// monitor, the cursor in the picture where the desktop offers it, else beside it), Start, which
// shows the desktop's consent dialog, and OpenPipeWireRemote. The session lives until the user
// stops the sharing (Session::Closed) or the program ends. Where the portal can keep the
// selection (version 2 and later), it is asked to, and the restore token is kept in the
// preferences for the next run; on version 1 the dialog shows once per run.
//
// Main thread; never waits for the portal: every step is an asynchronous call, all but the user's
// answer under a timeout. grant() may be read from any thread.
class RemoteDesktopPortal final : public QObject, public RemoteDesktopInput {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds requestTimeout{10'000};  // each step but the dialog
        std::chrono::milliseconds answerTimeout{300'000};  // the dialog: the user may take a while
    };
    static constexpr std::string_view kRestoreTokenKey = "ravu.remoteDesktopRestoreToken.v1";

    enum class Ask {
        unlessStarted,       // a connection proved it holds the key: ask if no session is up
        alsoWhenIncomplete,  // the user pressed a button: also ask again for what is missing
    };

    RemoteDesktopPortal(QDBusConnection bus, PreferencesStore& preferences, Options options, QObject* parent = nullptr);
    RemoteDesktopPortal(QDBusConnection bus, PreferencesStore& preferences)
        : RemoteDesktopPortal(std::move(bus), preferences, Options{}) {}
    ~RemoteDesktopPortal() override;

    // Returns at once; the outcome shows in grant() and grantChanged().
    void ask(Ask how);
    bool isAsking() const { return m_state == State::asking; }
    // The session's object path while one is up, else empty.
    const QString& sessionHandle() const { return m_session; }
    PortalGrant grant() const;

    // The PortalDevices bits the user allowed; 0 without a session.
    std::uint32_t devices() const;
    void notifyKeyboardKeycode(int evdevCode, bool pressed) override;
    void notifyKeyboardKeysym(std::uint32_t keysym, bool pressed) override;
    void notifyPointerMotion(double dx, double dy) override;
    void notifyPointerMotionAbsolute(std::uint32_t streamNode, double x, double y) override;
    void notifyPointerButton(int evdevButton, bool pressed) override;
    void notifyPointerAxis(double dx, double dy, bool finish) override;
    void notifyPointerAxisDiscrete(PointerAxis axis, int steps) override;

Q_SIGNALS:
    // The grant changed: a session started, was refused or ended.
    void grantChanged();

private Q_SLOTS:
    void onSessionClosed(const QVariantMap& details);
    void onNotifyDone();
    void onNotifyFailed(const QDBusError& error);

private:
    enum class State { idle, asking, started, ended };

    void readVersions();
    void createSession();
    void sessionStep(const char* interface, const char* method, QVariantMap options, const char* failing,
                     std::function<void()> next);
    void selectDevices();
    void selectSources();
    void start();
    void openPipeWireRemote(PortalGrant grant);
    void fail(const char* step);
    void closeSession();
    void setGrant(PortalGrant grant);
    // Sends one Notify call when the session has `device`; false when it was not sent.
    bool notify(std::uint32_t device, const char* method, QList<QVariant> arguments, const QVariantMap& options = {});
    void sendNextNotify();

    QDBusConnection m_bus;
    PreferencesStore& m_preferences;
    const Options m_options;
    State m_state = State::idle;
    std::uint32_t m_remoteDesktopVersion = 0;
    std::uint32_t m_cursorModes = 0;
    QString m_session;  // the session's object path while one is up
    std::uint64_t m_generation = 0;
    bool m_saidNotAllowed = false;  // since the grant last changed
    int m_failedNotifies = 0;
    // Input calls not sent yet, and whether one awaits its answer.
    static constexpr std::size_t kMostWaitingCalls = 4096;
    static constexpr std::chrono::milliseconds kNotifyTimeout{2000};
    std::deque<QDBusMessage> m_waiting;
    bool m_notifyInFlight = false;
    int m_droppedCalls = 0;

    mutable std::mutex m_mutex;  // guards m_grant, read from capture threads
    PortalGrant m_grant;
};

}  // namespace ravu::platform
