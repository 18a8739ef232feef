#include "platform/power/DBusSleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <memory>

#include "platform/Logging.h"

namespace ravu::platform {
namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kScreenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");

// What an answer brings, and whether its token is still there to keep it.
template <class Held>
struct PendingHold {
    bool released = false;
    std::optional<Held> held;
};

// Runs `onAnswer` with the reply once it arrives; the watcher goes with `context`.
template <class Reply>
void whenAnswered(const QDBusPendingCall& call, QObject* context, std::function<void(const Reply&)> onAnswer) {
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [onAnswer = std::move(onAnswer)](QDBusPendingCallWatcher* finished) {
                         onAnswer(Reply(*finished));
                         finished->deleteLater();
                     });
}

// logind keeps its inhibitor while any copy of the descriptor stays open.
class LogindInhibition final : public Inhibition {
public:
    explicit LogindInhibition(std::shared_ptr<PendingHold<QDBusUnixFileDescriptor>> hold) : m_hold(std::move(hold)) {}
    ~LogindInhibition() override {
        m_hold->released = true;
        m_hold->held.reset();
    }

private:
    std::shared_ptr<PendingHold<QDBusUnixFileDescriptor>> m_hold;
};

class ScreenSaverInhibition final : public Inhibition {
public:
    ScreenSaverInhibition(std::shared_ptr<PendingHold<uint>> hold, QDBusConnection bus)
        : m_hold(std::move(hold)), m_bus(std::move(bus)) {}
    ~ScreenSaverInhibition() override {
        m_hold->released = true;
        if (m_hold->held) unInhibit(m_bus, *m_hold->held);
    }

    static void unInhibit(QDBusConnection& bus, uint cookie) {
        QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverInterface,
                                                           QStringLiteral("UnInhibit"));
        call << cookie;
        bus.asyncCall(call);
    }

private:
    std::shared_ptr<PendingHold<uint>> m_hold;
    QDBusConnection m_bus;
};

}  // namespace

DBusSleepInhibitor::DBusSleepInhibitor(QDBusConnection systemBus, QDBusConnection sessionBus, QString application)
    : m_systemBus(std::move(systemBus)), m_sessionBus(std::move(sessionBus)), m_application(std::move(application)) {}

std::unique_ptr<Inhibition> DBusSleepInhibitor::inhibit(IdleInhibition what, const std::string& reason) {
    const QString text = QString::fromStdString(reason);
    return what == IdleInhibition::systemSleep ? inhibitSystemSleep(text) : inhibitDisplaySleep(text);
}

std::unique_ptr<Inhibition> DBusSleepInhibitor::inhibitSystemSleep(const QString& reason) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("idle:sleep") << m_application << reason << QStringLiteral("block");
    auto hold = std::make_shared<PendingHold<QDBusUnixFileDescriptor>>();
    whenAnswered<QDBusPendingReply<QDBusUnixFileDescriptor>>(
        m_systemBus.asyncCall(call), this, [hold](const QDBusPendingReply<QDBusUnixFileDescriptor>& reply) {
            if (reply.isError()) {
                qCWarning(lcPower, "logind refused to hold off system sleep: %s",
                          qUtf8Printable(reply.error().message()));
                return;
            }
            // Released meanwhile: the reply's descriptor closes with the reply.
            if (!hold->released) hold->held = reply.value();
        });
    return std::make_unique<LogindInhibition>(std::move(hold));
}

std::unique_ptr<Inhibition> DBusSleepInhibitor::inhibitDisplaySleep(const QString& reason) {
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverInterface,
                                                       QStringLiteral("Inhibit"));
    call << m_application << reason;
    auto hold = std::make_shared<PendingHold<uint>>();
    whenAnswered<QDBusPendingReply<uint>>(
        m_sessionBus.asyncCall(call), this, [hold, bus = m_sessionBus](const QDBusPendingReply<uint>& reply) mutable {
            if (reply.isError()) {
                qCWarning(lcPower, "the screen saver service refused to keep the display awake: %s",
                          qUtf8Printable(reply.error().message()));
                return;
            }
            if (hold->released) {
                ScreenSaverInhibition::unInhibit(bus, reply.value());
            } else {
                hold->held = reply.value();
            }
        });
    return std::make_unique<ScreenSaverInhibition>(std::move(hold), m_sessionBus);
}

std::unique_ptr<SleepInhibitor> makeSleepInhibitor() {
    return std::make_unique<DBusSleepInhibitor>(QDBusConnection::systemBus(), QDBusConnection::sessionBus(),
                                                QStringLiteral("Ravu"));
}

}  // namespace ravu::platform
