#include "platform/portal/RemoteDesktopPortal.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>

#include "core/support/PreferencesStore.h"
#include "platform/Logging.h"
#include "platform/portal/PortalRequest.h"
#include "platform/portal/PortalResults.h"

namespace ravu::platform {

namespace {

constexpr char kService[] = "org.freedesktop.portal.Desktop";
constexpr char kPath[] = "/org/freedesktop/portal/desktop";
constexpr char kRemoteDesktop[] = "org.freedesktop.portal.RemoteDesktop";
constexpr char kScreenCast[] = "org.freedesktop.portal.ScreenCast";
constexpr char kSession[] = "org.freedesktop.portal.Session";

constexpr std::uint32_t kMonitorSources = 1;
constexpr std::uint32_t kCursorEmbedded = 2;
constexpr std::uint32_t kCursorMetadata = 4;
constexpr std::uint32_t kPersistUntilRevoked = 2;

QDBusMessage portalCall(const char* interface, const char* method, const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(interface), QString::fromLatin1(method));
    call.setArguments(arguments);
    return call;
}

QDBusMessage propertyRead(const char* interface, const char* property) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call.setArguments({QString::fromLatin1(interface), QString::fromLatin1(property)});
    return call;
}

std::uint32_t propertyValue(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toUInt();
}

}  // namespace

PipeWireRemote::~PipeWireRemote() {
    if (m_fd >= 0) ::close(m_fd);
}

RemoteDesktopPortal::RemoteDesktopPortal(QDBusConnection bus, PreferencesStore& preferences, Options options,
                                         QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_preferences(preferences), m_options(options) {}

RemoteDesktopPortal::~RemoteDesktopPortal() { closeSession(); }

void RemoteDesktopPortal::ask(Ask how) {
    if (m_state == State::asking) return;
    if (m_state == State::started) {
        const PortalGrant current = grant();
        if (how == Ask::unlessStarted || (current.controlsInput() && current.sharesScreen())) return;
        qCInfo(lcPermissions, "asking the desktop again for what the remote desktop session lacks");
        closeSession();
        setGrant(PortalGrant{});
    }
    m_state = State::asking;
    readVersions();
}

PortalGrant RemoteDesktopPortal::grant() const {
    std::lock_guard lock(m_mutex);
    return m_grant;
}

void RemoteDesktopPortal::readVersions() {
    const int timeout = static_cast<int>(m_options.requestTimeout.count());
    auto* version =
        new QDBusPendingCallWatcher(m_bus.asyncCall(propertyRead(kRemoteDesktop, "version"), timeout), this);
    connect(version, &QDBusPendingCallWatcher::finished, this, [this, timeout](QDBusPendingCallWatcher* watcher) {
        watcher->deleteLater();
        m_remoteDesktopVersion = propertyValue(watcher->reply());
        if (m_remoteDesktopVersion == 0) return fail("finding the remote desktop portal");
        auto* modes = new QDBusPendingCallWatcher(
            m_bus.asyncCall(propertyRead(kScreenCast, "AvailableCursorModes"), timeout), this);
        connect(modes, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* modesWatcher) {
            modesWatcher->deleteLater();
            m_cursorModes = propertyValue(modesWatcher->reply());
            createSession();
        });
    });
}

void RemoteDesktopPortal::createSession() {
    const QString token = PortalRequest::nextToken();
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), PortalRequest::nextToken()}};
    PortalRequest::send(m_bus, token, portalCall(kRemoteDesktop, "CreateSession", {options}), m_options.requestTimeout,
                        this, [this](std::uint32_t code, const QVariantMap& results) {
                            m_session = results.value(QStringLiteral("session_handle")).toString();
                            if (code != PortalRequest::kDone || m_session.isEmpty()) return fail("creating a session");
                            m_bus.connect(QString::fromLatin1(kService), m_session, QString::fromLatin1(kSession),
                                          QStringLiteral("Closed"), this, SLOT(onSessionClosed(QVariantMap)));
                            selectDevices();
                        });
}

// One request on the session: `next` follows with its results once the portal is done.
void RemoteDesktopPortal::sessionStep(const char* interface, const char* method, QVariantMap options,
                                      const char* failing, std::function<void()> next) {
    const QString token = PortalRequest::nextToken();
    options.insert(QStringLiteral("handle_token"), token);
    const QList<QVariant> arguments{QVariant::fromValue(QDBusObjectPath(m_session)), options};
    PortalRequest::send(m_bus, token, portalCall(interface, method, arguments), m_options.requestTimeout, this,
                        [this, failing, next = std::move(next)](std::uint32_t code, const QVariantMap&) {
                            if (code != PortalRequest::kDone) return fail(failing);
                            next();
                        });
}

void RemoteDesktopPortal::selectDevices() {
    QVariantMap options{{QStringLiteral("types"), PortalDevices::kKeyboard | PortalDevices::kPointer}};
    // Version 1 cannot keep a selection: its dialog shows once per session, so once per run.
    if (m_remoteDesktopVersion >= 2) {
        options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        if (const auto restore = m_preferences.stringValue(kRestoreTokenKey)) {
            options.insert(QStringLiteral("restore_token"), QString::fromStdString(*restore));
        }
    }
    sessionStep(kRemoteDesktop, "SelectDevices", options, "choosing the input devices", [this] { selectSources(); });
}

void RemoteDesktopPortal::selectSources() {
    QVariantMap options{{QStringLiteral("types"), kMonitorSources}, {QStringLiteral("multiple"), true}};
    if ((m_cursorModes & kCursorEmbedded) != 0) {
        options.insert(QStringLiteral("cursor_mode"), kCursorEmbedded);
    } else if ((m_cursorModes & kCursorMetadata) != 0) {
        options.insert(QStringLiteral("cursor_mode"), kCursorMetadata);
    }
    sessionStep(kScreenCast, "SelectSources", options, "choosing the screens", [this] { start(); });
}

void RemoteDesktopPortal::start() {
    const QString token = PortalRequest::nextToken();
    const QVariantMap options{{QStringLiteral("handle_token"), token}};
    const QList<QVariant> arguments{QVariant::fromValue(QDBusObjectPath(m_session)), QString(), options};
    qCInfo(lcPermissions, "asking the desktop for remote control and screen sharing (its dialog shows now)");
    PortalRequest::send(m_bus, token, portalCall(kRemoteDesktop, "Start", arguments), m_options.answerTimeout, this,
                        [this](std::uint32_t code, const QVariantMap& results) {
                            if (code == PortalRequest::kCancelled) {
                                qCWarning(lcPermissions, "the user did not allow remote control or screen sharing");
                                closeSession();
                                m_state = State::ended;
                                setGrant(PortalGrant{});
                                return;
                            }
                            if (code != PortalRequest::kDone) return fail("starting the session");
                            const QString restore = results.value(QStringLiteral("restore_token")).toString();
                            if (!restore.isEmpty())
                                (void)m_preferences.setString(kRestoreTokenKey, restore.toStdString());
                            PortalGrant granted;
                            granted.devices = results.value(QStringLiteral("devices")).toUInt();
                            granted.streams = streamsFromResults(results.value(QStringLiteral("streams")));
                            openPipeWireRemote(std::move(granted));
                        });
}

void RemoteDesktopPortal::openPipeWireRemote(PortalGrant granted) {
    const QList<QVariant> arguments{QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap()};
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(portalCall(kScreenCast, "OpenPipeWireRemote", arguments),
                                                    static_cast<int>(m_options.requestTimeout.count())),
                                    this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, granted = std::move(granted)](QDBusPendingCallWatcher* call) mutable {
                call->deleteLater();
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
                if (m_state != State::asking) return;
                if (!granted.streams.empty()) {
                    const int fd = reply.isValid() ? ::dup(reply.value().fileDescriptor()) : -1;
                    if (fd >= 0) granted.pipeWire = std::make_shared<PipeWireRemote>(fd);
                    if (fd < 0) qCWarning(lcScreenStream, "the desktop portal gave no PipeWire connection");
                }
                m_state = State::started;
                granted.generation = ++m_generation;
                qCInfo(lcPermissions, "remote desktop session started: keyboard %s, pointer %s, %d screen(s)",
                       (granted.devices & PortalDevices::kKeyboard) != 0 ? "allowed" : "not allowed",
                       (granted.devices & PortalDevices::kPointer) != 0 ? "allowed" : "not allowed",
                       static_cast<int>(granted.streams.size()));
                if (!granted.controlsInput()) {
                    qCWarning(lcPermissions,
                              "device control was not allowed: input from clients cannot reach this "
                              "desktop; allow remote interaction in the desktop's sharing dialog");
                }
                setGrant(std::move(granted));
            });
}

void RemoteDesktopPortal::fail(const char* step) {
    qCWarning(lcPermissions, "the desktop portal failed while %s: no remote control or screen sharing", step);
    closeSession();
    m_state = State::ended;
    setGrant(PortalGrant{});
}

void RemoteDesktopPortal::onSessionClosed(const QVariantMap&) {
    if (m_session.isEmpty()) return;  // one that was closed here already
    qCWarning(lcPermissions, "the desktop ended the remote desktop session (sharing was stopped)");
    m_bus.disconnect(QString::fromLatin1(kService), m_session, QString::fromLatin1(kSession), QStringLiteral("Closed"),
                     this, SLOT(onSessionClosed(QVariantMap)));
    m_session.clear();
    m_state = State::ended;
    setGrant(PortalGrant{});
}

void RemoteDesktopPortal::closeSession() {
    if (m_session.isEmpty()) return;
    m_bus.disconnect(QString::fromLatin1(kService), m_session, QString::fromLatin1(kSession), QStringLiteral("Closed"),
                     this, SLOT(onSessionClosed(QVariantMap)));
    QDBusMessage close = QDBusMessage::createMethodCall(QString::fromLatin1(kService), m_session,
                                                        QString::fromLatin1(kSession), QStringLiteral("Close"));
    m_bus.send(close);
    m_session.clear();
}

void RemoteDesktopPortal::setGrant(PortalGrant granted) {
    {
        std::lock_guard lock(m_mutex);
        if (granted.generation == 0) granted.generation = m_grant.generation;
        m_grant = std::move(granted);
    }
    m_waiting.clear();  // calls of the session that ended
    m_saidNotAllowed = false;
    m_failedNotifies = 0;
    Q_EMIT grantChanged();
}

}  // namespace ravu::platform
