#pragma once

// logind and the desktop's screen saver service, mocked on two private buses (the first standing
// in for the system bus), with what each holds now as a client of theirs would list it.

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusReply>
#include <string>
#include <vector>

#include "testing/DBusMocks.h"

namespace ravu::testing {

class DBusInhibitorMocks {
public:
    struct Held {
        std::string what;  // "idle:sleep" for logind, "display" for the screen saver
        std::string who;
        std::string why;
        std::string mode;  // logind's; empty for the screen saver
        bool operator==(const Held&) const = default;
    };

    bool ready() const { return m_logind.ready() && m_screenSaver.ready(); }
    QDBusConnection systemBus() const { return m_system.connection(); }
    QDBusConnection sessionBus() const { return m_session.connection(); }

    // logind's inhibitors, then the screen saver's.
    std::vector<Held> held() const {
        std::vector<Held> found;
        QDBusMessage logind = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
        const QDBusMessage inhibitors = m_system.connection().call(logind);
        if (!inhibitors.arguments().isEmpty()) {
            const QDBusArgument list = inhibitors.arguments().first().value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString what, who, why, mode;
                uint uid = 0, pid = 0;
                list.beginStructure();
                list >> what >> who >> why >> mode >> uid >> pid;
                list.endStructure();
                found.push_back({what.toStdString(), who.toStdString(), why.toStdString(), mode.toStdString()});
            }
            list.endArray();
        }
        QDBusMessage screenSaver = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetInhibitors"));
        const QDBusMessage cookies = m_session.connection().call(screenSaver);
        if (!cookies.arguments().isEmpty()) {
            const QDBusArgument list = cookies.arguments().first().value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                uint cookie = 0;
                QString who, why;
                list.beginStructure();
                list >> cookie >> who >> why;
                list.endStructure();
                found.push_back({"display", who.toStdString(), why.toStdString(), ""});
            }
            list.endArray();
        }
        return found;
    }

private:
    PrivateBus m_system;
    PrivateBus m_session;
    DBusMockService m_logind{m_system, DBusMockService::Role::system, "logind",
                             QStringLiteral("org.freedesktop.login1")};
    DBusMockService m_screenSaver{m_session, DBusMockService::Role::session, RAVU_TEST_FIXTURES "/dbus/screensaver.py",
                                  QStringLiteral("org.freedesktop.ScreenSaver")};
};

}  // namespace ravu::testing
