#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "companion/permissions/PermissionMonitor.h"
#include "core/support/PreferencesStore.h"
#include "platform/session/XdgAutostartLoginItem.h"
#include "testing/EventLoopWait.h"
#include "testing/TemporaryFolder.h"
#include "testing/platform/session/RecordingLoginItem.h"
#include "testing/platform/workspace/FixedAccessProbe.h"

namespace ravu {
namespace {

using platform::FixedAccessProbe;
using platform::HostAccess;
using platform::LoginItemError;
using platform::LoginItemStatus;
using platform::RecordingLoginItem;
using testing::waitUntil;
using namespace std::chrono_literals;

constexpr HostAccess kGranted{.inputInjection = true, .screenCapture = true};
constexpr HostAccess kInputOnly{.inputInjection = true, .screenCapture = false};
constexpr HostAccess kNothing{};

struct Fixture {
    testing::TemporaryFolder folder;
    PreferencesStore preferences{folder / "defaults.json"};
    FixedAccessProbe access;
    RecordingLoginItem loginItem;
    std::optional<PermissionMonitor> monitor;

    Fixture() { monitor.emplace(access, loginItem, preferences); }
    std::optional<bool> configuredKey() const {
        return preferences.boolValue(PermissionMonitor::kAutoLoginConfiguredKey);
    }
};

TEST(PermissionMonitor, StartsWithEverythingFalseAndRefreshReadsThePlatform) {
    Fixture f;
    EXPECT_FALSE(f.monitor->accessibilityGranted());
    EXPECT_FALSE(f.monitor->screenRecordingGranted());
    EXPECT_FALSE(f.monitor->launchAtLoginEnabled());
    EXPECT_EQ(f.access.probes(), 0);

    f.preferences.setBool(PermissionMonitor::kAutoLoginConfiguredKey, true);
    f.access.set(kInputOnly);
    f.loginItem.setStatus(LoginItemStatus::enabled);
    f.monitor->refresh();
    EXPECT_TRUE(f.monitor->accessibilityGranted());
    EXPECT_FALSE(f.monitor->screenRecordingGranted());
    EXPECT_TRUE(f.monitor->launchAtLoginEnabled());

    // A permission revoked while running reads false at the next refresh.
    f.access.set(kNothing);
    f.loginItem.setStatus(LoginItemStatus::disabled);
    f.monitor->refresh();
    EXPECT_FALSE(f.monitor->accessibilityGranted());
    EXPECT_FALSE(f.monitor->launchAtLoginEnabled()) << "a hidden entry is not enabled";
}

// Each case: the state before, the input access seen by successive refreshes, and the outcome.
TEST(PermissionMonitor, FirstGrantRegistersTheLoginItemOnce) {
    const struct Case {
        const char* name;
        std::optional<bool> keyBefore;
        LoginItemStatus statusBefore;
        std::optional<LoginItemError> registerError;
        std::vector<bool> accessPerRefresh;
        int expectedRegistrations;
        bool expectedLaunchAtLogin;
        std::optional<bool> expectedKey;
    } cases[] = {
        {"trusted at launch, no login item",
         std::nullopt,
         LoginItemStatus::notRegistered,
         std::nullopt,
         {true},
         1,
         true,
         true},
        {"trusted at launch, item already enabled",
         std::nullopt,
         LoginItemStatus::enabled,
         std::nullopt,
         {true},
         0,
         true,
         true},
        {"key already true", true, LoginItemStatus::notRegistered, std::nullopt, {false, true}, 0, false, true},
        {"key false counts as absent", false, LoginItemStatus::notRegistered, std::nullopt, {true}, 1, true, true},
        {"grant during the run",
         std::nullopt,
         LoginItemStatus::notRegistered,
         std::nullopt,
         {false, false, true},
         1,
         true,
         true},
        {"never granted",
         std::nullopt,
         LoginItemStatus::notRegistered,
         std::nullopt,
         {false, false},
         0,
         false,
         std::nullopt},
        {"failed registration, later grants",
         std::nullopt,
         LoginItemStatus::notRegistered,
         LoginItemError::cannotWrite,
         {true, false, true},
         1,
         false,
         true},
        {"waiting for approval", std::nullopt, LoginItemStatus::disabled, std::nullopt, {true}, 1, true, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        if (c.keyBefore) f.preferences.setBool(PermissionMonitor::kAutoLoginConfiguredKey, *c.keyBefore);
        f.loginItem.setStatus(c.statusBefore);
        f.loginItem.failRegistrationWith(c.registerError);

        for (const bool granted : c.accessPerRefresh) {
            f.access.set(HostAccess{.inputInjection = granted});
            f.monitor->refresh();
        }

        EXPECT_EQ(f.loginItem.registerCalls(), c.expectedRegistrations) << c.name;
        EXPECT_EQ(f.monitor->launchAtLoginEnabled(), c.expectedLaunchAtLogin) << c.name;
        EXPECT_EQ(f.configuredKey(), c.expectedKey) << c.name;
    }
}

TEST(PermissionMonitor, OnlyAFalseToTrueChangeRunsTheRule) {
    Fixture f;
    f.access.set(kGranted);
    f.monitor->refresh();
    ASSERT_EQ(f.loginItem.registerCalls(), 1);

    // Forget the key and the item: staying granted, or losing the grant, must not register.
    f.preferences.remove(PermissionMonitor::kAutoLoginConfiguredKey);
    f.loginItem.setStatus(LoginItemStatus::notRegistered);
    f.monitor->refresh();
    f.access.set(kNothing);
    f.monitor->refresh();
    EXPECT_EQ(f.loginItem.registerCalls(), 1);
    EXPECT_EQ(f.configuredKey(), std::nullopt);

    f.access.set(kGranted);
    f.monitor->refresh();
    EXPECT_EQ(f.loginItem.registerCalls(), 2);
}

TEST(PermissionMonitor, NotifiesOnlyOnChange) {
    Fixture f;
    int accessibility = 0, screen = 0, launch = 0;
    QObject::connect(&*f.monitor, &PermissionMonitor::accessibilityGrantedChanged, &*f.monitor,
                     [&] { ++accessibility; });
    QObject::connect(&*f.monitor, &PermissionMonitor::screenRecordingGrantedChanged, &*f.monitor, [&] { ++screen; });
    QObject::connect(&*f.monitor, &PermissionMonitor::launchAtLoginEnabledChanged, &*f.monitor, [&] { ++launch; });

    f.monitor->refresh();  // all still false
    EXPECT_EQ(accessibility + screen + launch, 0);

    f.access.set(kGranted);
    f.monitor->refresh();
    f.monitor->refresh();
    EXPECT_EQ(accessibility, 1);
    EXPECT_EQ(screen, 1);
    EXPECT_EQ(launch, 1) << "the first grant enabled the login item";
}

TEST(PermissionMonitor, ToggleFollowsTheLastRefreshedFlag) {
    Fixture f;
    f.preferences.setBool(PermissionMonitor::kAutoLoginConfiguredKey, true);
    f.loginItem.setStatus(LoginItemStatus::enabled);

    // Not refreshed yet: the flag says off, so the toggle registers, though the item is enabled.
    f.monitor->toggleLaunchAtLogin();
    EXPECT_EQ(f.loginItem.registerCalls(), 1);
    EXPECT_EQ(f.loginItem.unregisterCalls(), 0);
    EXPECT_TRUE(f.monitor->launchAtLoginEnabled());

    f.monitor->toggleLaunchAtLogin();
    EXPECT_EQ(f.loginItem.unregisterCalls(), 1);
    EXPECT_FALSE(f.monitor->launchAtLoginEnabled());

    // A failed registration shows as still off.
    f.loginItem.failRegistrationWith(LoginItemError::cannotWrite);
    f.monitor->toggleLaunchAtLogin();
    EXPECT_EQ(f.loginItem.registerCalls(), 2);
    EXPECT_FALSE(f.monitor->launchAtLoginEnabled());
}

TEST(PermissionMonitor, PromptsLookAgain) {
    Fixture f;
    f.access.set(kGranted);
    f.monitor->promptAccessibility();
    EXPECT_TRUE(f.monitor->accessibilityGranted());
    f.access.set(kInputOnly);
    f.monitor->promptScreenRecording();
    EXPECT_FALSE(f.monitor->screenRecordingGranted());
    EXPECT_EQ(f.access.probes(), 2);
}

// Each change the platform reports is followed by one refresh, from the event loop; several
// reported together make one.
TEST(PermissionMonitor, ReportedChangesAreRefreshed) {
    Fixture f;
    f.preferences.setBool(PermissionMonitor::kAutoLoginConfiguredKey, true);
    f.monitor->startPolling();
    f.monitor->startPolling();
    f.access.set(kGranted);
    EXPECT_EQ(f.access.probes(), 0) << "not inside the report";
    EXPECT_TRUE(waitUntil([&] { return f.monitor->accessibilityGranted(); }));
    EXPECT_TRUE(f.monitor->screenRecordingGranted());

    f.access.set(kInputOnly);
    f.loginItem.setStatus(LoginItemStatus::enabled);
    EXPECT_TRUE(waitUntil([&] { return f.monitor->launchAtLoginEnabled(); }));
    EXPECT_FALSE(f.monitor->screenRecordingGranted());
    EXPECT_EQ(f.access.probes(), 2);
}

// The real login item on real files: the user's own edits of the autostart entry are heard of.
TEST(PermissionMonitor, EditsOfTheAutostartEntryAreHeardOf) {
    testing::TemporaryFolder folder;
    PreferencesStore preferences{folder / "defaults.json"};
    preferences.setBool(PermissionMonitor::kAutoLoginConfiguredKey, true);
    FixedAccessProbe access;
    platform::XdgAutostartLoginItem loginItem(folder / "config", "/usr/bin/ravu");
    PermissionMonitor monitor(access, loginItem, preferences);
    monitor.refresh();
    monitor.startPolling();
    ASSERT_FALSE(monitor.launchAtLoginEnabled());

    // The autostart folder does not exist yet.
    const auto entry = *loginItem.entryFile();
    std::filesystem::create_directories(entry.parent_path());
    std::ofstream(entry) << platform::XdgAutostartLoginItem::entryContent("/usr/bin/ravu");
    EXPECT_TRUE(waitUntil([&] { return monitor.launchAtLoginEnabled(); }));
    std::ofstream(entry, std::ios::app) << "Hidden=true\n";
    EXPECT_TRUE(waitUntil([&] { return !monitor.launchAtLoginEnabled(); })) << "hidden in place";
    std::filesystem::remove(entry);
    std::ofstream(entry) << platform::XdgAutostartLoginItem::entryContent("/usr/bin/ravu");
    EXPECT_TRUE(waitUntil([&] { return monitor.launchAtLoginEnabled(); }));
    std::filesystem::remove(entry);
    EXPECT_TRUE(waitUntil([&] { return !monitor.launchAtLoginEnabled(); })) << "removed";
}

}  // namespace
}  // namespace ravu

namespace ravu {
namespace {

using platform::AccessRequest;

// Where the desktop asks its user (Wayland's consent dialog), the prompts ask for what is
// missing, and a proven client asks unless asked before; the answers come as reported changes.
TEST(PermissionMonitor, ThePromptsAndAProvenClientAskTheDesktop) {
    Fixture f;
    f.monitor->clientProven();
    f.monitor->promptAccessibility();
    f.monitor->promptScreenRecording();
    EXPECT_EQ(f.access.requests(),
              (std::vector<AccessRequest>{AccessRequest::forClient, AccessRequest::byUser, AccessRequest::byUser}));
}

}  // namespace
}  // namespace ravu
