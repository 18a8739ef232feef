#include <gtest/gtest.h>

#include "platform/power/DBusSleepInhibitor.h"
#include "testing/DBusInhibitorMocks.h"
#include "testing/EventLoopWait.h"

namespace ravu::platform {
namespace {

using Held = testing::DBusInhibitorMocks::Held;

// Inhibitors come and go with answers and closed descriptors: wait for what the mocks list.
bool mocksHold(const testing::DBusInhibitorMocks& mocks, const std::vector<Held>& expected) {
    return testing::waitUntil([&] { return mocks.held() == expected; }, std::chrono::seconds(5));
}

const Held kSystem{"idle:sleep", "Ravu", "keeping awake", "block"};
const Held kDisplay{"display", "Ravu", "keeping the display on", ""};

class DBusSleepInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mocks.ready()) << "dbus-daemon and python3-dbusmock are needed"; }

    testing::DBusInhibitorMocks mocks;
    DBusSleepInhibitor inhibitor{mocks.systemBus(), mocks.sessionBus(), QStringLiteral("Ravu")};
};

TEST_F(DBusSleepInhibitorTest, HoldsEachUntilItsTokenGoes) {
    auto system = inhibitor.inhibit(IdleInhibition::systemSleep, "keeping awake");
    auto display = inhibitor.inhibit(IdleInhibition::displaySleep, "keeping the display on");
    ASSERT_TRUE(mocksHold(mocks, {kSystem, kDisplay}));

    // logind lets go once our descriptor closes; the screen saver on UnInhibit.
    system.reset();
    EXPECT_TRUE(mocksHold(mocks, {kDisplay}));
    display.reset();
    EXPECT_TRUE(mocksHold(mocks, {}));
}

// A token released before the answer came lets go of what the answer brings.
TEST_F(DBusSleepInhibitorTest, ATokenGoneBeforeItsAnswerLeavesNothingHeld) {
    inhibitor.inhibit(IdleInhibition::systemSleep, "keeping awake").reset();
    inhibitor.inhibit(IdleInhibition::displaySleep, "keeping the display on").reset();
    // What is taken after them on the same bus is answered after them: once it is held, their
    // answers have come and gone.
    auto systemMarker = inhibitor.inhibit(IdleInhibition::systemSleep, "marker");
    auto displayMarker = inhibitor.inhibit(IdleInhibition::displaySleep, "marker");
    ASSERT_TRUE(mocksHold(mocks, {{"idle:sleep", "Ravu", "marker", "block"}, {"display", "Ravu", "marker", ""}}));
    systemMarker.reset();
    displayMarker.reset();
    EXPECT_TRUE(mocksHold(mocks, {}));
}

TEST(DBusSleepInhibitor, WithoutTheServicesNothingIsHeldAndNothingBreaks) {
    testing::PrivateBus empty;
    ASSERT_TRUE(empty.started());
    DBusSleepInhibitor inhibitor(empty.connection(), empty.connection(), QStringLiteral("Ravu"));
    auto system = inhibitor.inhibit(IdleInhibition::systemSleep, "keeping awake");
    auto display = inhibitor.inhibit(IdleInhibition::displaySleep, "keeping the display on");
    testing::handleEventsFor(std::chrono::milliseconds(300));
    system.reset();
    display.reset();
}

}  // namespace
}  // namespace ravu::platform
