#pragma once

// logind and the desktop's screen saver service, mocked on two private buses (the first standing
// in for the system bus), with what each holds now as a client of theirs would list it.

#include <QDBusArgument>
#include <QDBusMessage>
#include <functional>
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
        forEachStructure(
            m_system.connection(), QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"),
            [&](const QDBusArgument& entry) {
                QString what, who, why, mode;
                uint uid = 0, pid = 0;
                entry >> what >> who >> why >> mode >> uid >> pid;
                found.push_back({what.toStdString(), who.toStdString(), why.toStdString(), mode.toStdString()});
            });
        forEachStructure(m_session.connection(), QStringLiteral("org.freedesktop.ScreenSaver"),
                         QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.DBus.Mock"),
                         QStringLiteral("GetInhibitors"), [&](const QDBusArgument& entry) {
                             uint cookie = 0;
                             QString who, why;
                             entry >> cookie >> who >> why;
                             found.push_back({"display", who.toStdString(), why.toStdString(), ""});
                         });
        return found;
    }

private:
    // Calls a method that answers with an array of structures and hands each one to `read`.
    static void forEachStructure(QDBusConnection bus, const QString& service, const QString& path,
                                 const QString& interface, const QString& method,
                                 const std::function<void(const QDBusArgument&)>& read) {
        const QDBusMessage answer = bus.call(QDBusMessage::createMethodCall(service, path, interface, method));
        if (answer.arguments().isEmpty()) return;
        const QDBusArgument list = answer.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            list.beginStructure();
            read(list);
            list.endStructure();
        }
        list.endArray();
    }

    PrivateBus m_system;
    PrivateBus m_session;
    DBusMockService m_logind{m_system, DBusMockService::Role::system, "logind",
                             QStringLiteral("org.freedesktop.login1")};
    DBusMockService m_screenSaver{m_session, DBusMockService::Role::session, RAVU_TEST_FIXTURES "/dbus/screensaver.py",
                                  QStringLiteral("org.freedesktop.ScreenSaver")};
};

}  // namespace ravu::testing
