#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "platform/power/SleepInhibitor.h"

namespace ravu::platform {

// System sleep through logind's Inhibit ("idle:sleep", mode "block"), released by closing the
// descriptor it hands out; the display through org.freedesktop.ScreenSaver's Inhibit, released by
// UnInhibit with its cookie. Calls never block: a token released before its answer arrives lets
// go of it when it comes. Main thread.
class DBusSleepInhibitor final : public QObject, public SleepInhibitor {
public:
    // `systemBus` reaches logind, `sessionBus` the screen saver; `application` names the holder.
    DBusSleepInhibitor(QDBusConnection systemBus, QDBusConnection sessionBus, QString application);

    std::unique_ptr<Inhibition> inhibit(IdleInhibition what, const std::string& reason) override;

private:
    std::unique_ptr<Inhibition> inhibitSystemSleep(const QString& reason);
    std::unique_ptr<Inhibition> inhibitDisplaySleep(const QString& reason);

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    QString m_application;
};

}  // namespace ravu::platform
