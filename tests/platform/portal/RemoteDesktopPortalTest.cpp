#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

#include "core/support/PreferencesStore.h"
#include "platform/portal/RemoteDesktopPortal.h"
#include "testing/DBusMocks.h"
#include "testing/EventLoopWait.h"
#include "testing/TemporaryFolder.h"

namespace ravu::platform {
namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const std::string kRestoreTokenKey(RemoteDesktopPortal::kRestoreTokenKey);

// The portal's session against a portal on a bus of the test's own, which answers every step at
// once as the user's "Share" with remote interaction would (tests/fixtures/dbus).
class RemoteDesktopPortalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.ready()) << "dbus-daemon and python3-dbusmock are needed"; }

    QDBusMessage mock(const char* method, const QList<QVariant>& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kPortal, kPortalPath, QStringLiteral("org.freedesktop.DBus.Mock"), QString::fromLatin1(method));
        call.setArguments(arguments);
        return bus.connection().call(call);
    }
    // The options the portal got with a step of the last session.
    QVariantMap asked(const char* step) {
        const QDBusMessage reply = mock("Asked", {QString::fromLatin1(step)});
        if (reply.arguments().isEmpty()) return {};
        return qdbus_cast<QVariantMap>(reply.arguments().constFirst().value<QDBusArgument>());
    }
    unsigned sessions() {
        const QDBusMessage reply = mock("SessionCount");
        return reply.arguments().isEmpty() ? 0 : reply.arguments().constFirst().toUInt();
    }
    void setVersion(unsigned version) {
        QDBusMessage set = QDBusMessage::createMethodCall(
            kPortal, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set.setArguments({QStringLiteral("org.freedesktop.portal.RemoteDesktop"), QStringLiteral("version"),
                          QVariant::fromValue(QDBusVariant(QVariant::fromValue(version)))});
        ASSERT_EQ(bus.connection().call(set).type(), QDBusMessage::ReplyMessage);
    }
    static PortalGrant answer(RemoteDesktopPortal& portal, RemoteDesktopPortal::Ask how) {
        portal.ask(how);
        EXPECT_TRUE(testing::waitUntil([&] { return !portal.isAsking(); }));
        return portal.grant();
    }

    testing::PrivateBus bus;
    testing::DBusMockService service{bus, testing::DBusMockService::Role::session,
                                     RAVU_TEST_FIXTURES "/dbus/remote_desktop_portal.py", kPortal};
    testing::TemporaryFolder folder;
    PreferencesStore preferences{folder / "defaults.json"};
};

TEST_F(RemoteDesktopPortalTest, OneSessionAsksForKeyboardPointerAndEveryMonitorWithTheCursorInThePicture) {
    RemoteDesktopPortal portal(bus.connection(), preferences);
    const PortalGrant grant = answer(portal, RemoteDesktopPortal::Ask::unlessStarted);
    EXPECT_TRUE(grant.controlsInput());
    EXPECT_TRUE(grant.sharesScreen());
    EXPECT_EQ(grant.streams, (std::vector<PortalStream>{{41, Point{0, 0}, 1280, 800}}));
    EXPECT_EQ(asked("SelectDevices").value(QStringLiteral("types")).toUInt(), 3u);
    const QVariantMap sources = asked("SelectSources");
    EXPECT_EQ(sources.value(QStringLiteral("types")).toUInt(), 1u);
    EXPECT_TRUE(sources.value(QStringLiteral("multiple")).toBool());
    EXPECT_EQ(sources.value(QStringLiteral("cursor_mode")).toUInt(), 2u);
    EXPECT_FALSE(sources.contains(QStringLiteral("persist_mode")));  // a remote desktop's is SelectDevices'
}

// Where the portal can keep the user's choice, the next run sends the token of the last one, so
// its dialog does not show again.
TEST_F(RemoteDesktopPortalTest, OnVersionTwoTheChoiceIsKeptAndTheNextRunSendsItsToken) {
    {
        RemoteDesktopPortal portal(bus.connection(), preferences);
        ASSERT_TRUE(answer(portal, RemoteDesktopPortal::Ask::unlessStarted).controlsInput());
        const QVariantMap devices = asked("SelectDevices");
        EXPECT_EQ(devices.value(QStringLiteral("persist_mode")).toUInt(), 2u);
        EXPECT_FALSE(devices.contains(QStringLiteral("restore_token")));
        EXPECT_EQ(preferences.stringValue(kRestoreTokenKey), "restore-1");
    }
    RemoteDesktopPortal nextRun(bus.connection(), preferences);
    ASSERT_TRUE(answer(nextRun, RemoteDesktopPortal::Ask::unlessStarted).controlsInput());
    EXPECT_EQ(asked("SelectDevices").value(QStringLiteral("restore_token")).toString(), QStringLiteral("restore-1"));
    EXPECT_EQ(preferences.stringValue(kRestoreTokenKey), "restore-2");  // each answer's token replaces the last
}

// Version 1 cannot keep a choice: the session stays for the whole run, so later connections
// do not bring the dialog back.
TEST_F(RemoteDesktopPortalTest, OnVersionOneTheSessionIsAskedForOncePerRun) {
    setVersion(1);
    RemoteDesktopPortal portal(bus.connection(), preferences);
    ASSERT_TRUE(answer(portal, RemoteDesktopPortal::Ask::unlessStarted).controlsInput());
    EXPECT_FALSE(asked("SelectDevices").contains(QStringLiteral("persist_mode")));
    EXPECT_FALSE(preferences.stringValue(kRestoreTokenKey));
    portal.ask(RemoteDesktopPortal::Ask::unlessStarted);
    portal.ask(RemoteDesktopPortal::Ask::alsoWhenIncomplete);  // nothing is missing
    EXPECT_FALSE(portal.isAsking());
    EXPECT_EQ(sessions(), 1u);
}

TEST_F(RemoteDesktopPortalTest, ACancelledDialogGrantsNothingAndTheNextConnectionAsksAgain) {
    mock("SetStartCode", {QVariant::fromValue(1u)});
    RemoteDesktopPortal portal(bus.connection(), preferences);
    const PortalGrant refused = answer(portal, RemoteDesktopPortal::Ask::unlessStarted);
    EXPECT_FALSE(refused.controlsInput());
    EXPECT_FALSE(refused.sharesScreen());
    EXPECT_TRUE(portal.sessionHandle().isEmpty());

    mock("SetStartCode", {QVariant::fromValue(0u)});
    EXPECT_TRUE(answer(portal, RemoteDesktopPortal::Ask::unlessStarted).sharesScreen());
    EXPECT_EQ(sessions(), 2u);
}

TEST_F(RemoteDesktopPortalTest, TheUserStoppingTheSharingRevokesBothAndTheNextConnectionAsksAgain) {
    RemoteDesktopPortal portal(bus.connection(), preferences);
    ASSERT_TRUE(answer(portal, RemoteDesktopPortal::Ask::unlessStarted).sharesScreen());
    int changes = 0;
    QObject::connect(&portal, &RemoteDesktopPortal::grantChanged, [&] { ++changes; });
    mock("CloseSession");
    ASSERT_TRUE(testing::waitUntil([&] { return changes > 0; }));
    EXPECT_FALSE(portal.grant().controlsInput());
    EXPECT_FALSE(portal.grant().sharesScreen());
    EXPECT_TRUE(answer(portal, RemoteDesktopPortal::Ask::unlessStarted).controlsInput());
    EXPECT_EQ(sessions(), 2u);
}

}  // namespace
}  // namespace ravu::platform
