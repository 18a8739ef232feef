#include <gtest/gtest.h>

#include <fstream>

#include "companion/server/KeepAwake.h"
#include "platform/power/DBusSleepInhibitor.h"
#include "platform/power/SysfsPowerSource.h"
#include "testing/DBusInhibitorMocks.h"
#include "testing/companion/server/ServerTestFixture.h"

// The server's keep-awake against logind and the screen saver service mocked on private buses,
// with the power source read from power-supply folders the test writes.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using Held = testing::DBusInhibitorMocks::Held;

const Held kSystemHeld{"idle:sleep", "Ravu", KeepAwake::kSystemReason, "block"};
const Held kDisplayHeld{"display", "Ravu", KeepAwake::kDisplayReason, ""};

class ServerKeepAwake : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mocks.ready()) << "dbus-daemon and python3-dbusmock are needed";
        std::filesystem::create_directories(f.folder / "power" / "AC");
        std::filesystem::create_directories(f.folder / "power" / "BAT0");
        std::ofstream(f.folder / "power" / "AC" / "type") << "Mains\n";
        std::ofstream(f.folder / "power" / "BAT0" / "type") << "Battery\n";
        setOnBattery(false);
        f.sleepInhibitorInUse = &inhibitor;
        f.powerSourceInUse = &powerSource;
    }
    void setOnBattery(bool onBattery) {
        std::ofstream(f.folder / "power" / "AC" / "online") << (onBattery ? "0\n" : "1\n");
        std::ofstream(f.folder / "power" / "BAT0" / "status") << (onBattery ? "Discharging\n" : "Charging\n");
    }
    // Holds come and go with D-Bus answers and closed descriptors: wait for the mocks to agree.
    bool holds(const std::vector<Held>& expected) {
        testing::spinUntil([&] { return mocks.held() == expected; });
        return mocks.held() == expected;
    }
    static ControlSettings settingsWith(PowerMode mode, bool keepAwakeOnBattery) {
        ControlSettings settings;
        settings.macPowerMode = mode;
        settings.keepAwakeOnBattery = keepAwakeOnBattery;
        return settings;
    }

    testing::ServerFixture f;
    testing::DBusInhibitorMocks mocks;
    platform::DBusSleepInhibitor inhibitor{mocks.systemBus(), mocks.sessionBus(), QStringLiteral("Ravu")};
    platform::SysfsPowerSource powerSource{f.folder / "power"};
};

struct PowerCase {
    bool switchedOn;
    PowerMode mode;
    bool keepAwakeOnBattery;
    bool onBattery;
    std::vector<Held> held;
};

// Each assignment lets go of everything and takes what the new state asks for, so one running
// server walks the whole table; what one row held must not linger into the next.
TEST_F(ServerKeepAwake, HoldsWhatTheSwitchModeAndPowerSourceAskFor) {
    RavuServer& server = f.started();
    using enum PowerMode;
    const std::vector<PowerCase> table = {
        {true, systemDefault, false, false, {}},
        {true, systemDefault, false, true, {}},
        {true, keepSystemAwake, false, false, {kSystemHeld}},
        {true, keepSystemAwake, false, true, {}},
        {true, keepDisplayAwake, false, false, {kSystemHeld, kDisplayHeld}},
        {true, keepDisplayAwake, false, true, {}},
        {true, keepDisplayAwake, true, true, {kSystemHeld, kDisplayHeld}},
        {true, keepSystemAwake, true, true, {kSystemHeld}},
        {false, keepDisplayAwake, true, false, {}},
        {false, keepSystemAwake, false, false, {}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(::testing::Message()
                     << "switch " << row.switchedOn << ", mode " << static_cast<int>(row.mode)
                     << ", on battery allowed " << row.keepAwakeOnBattery << ", on battery " << row.onBattery);
        setOnBattery(row.onBattery);
        server.setKeepMacAwake(row.switchedOn);
        server.setSettings(settingsWith(row.mode, row.keepAwakeOnBattery));
        EXPECT_TRUE(holds(row.held));
    }
    server.setKeepMacAwake(true);
    server.setSettings(settingsWith(keepDisplayAwake, true));
    ASSERT_TRUE(holds({kSystemHeld, kDisplayHeld}));
    server.stop();
    EXPECT_TRUE(holds({}));
    // A stopped server takes nothing, whatever is assigned.
    server.setSettings(settingsWith(keepDisplayAwake, true));
    testing::spinFor(200ms);
    EXPECT_TRUE(holds({}));
    server.start();
    EXPECT_TRUE(holds({kSystemHeld, kDisplayHeld}));
}

// Battery matters only when staying awake on battery is not allowed: then the power source is
// looked at every 15 s, and a switch either way is acted on at the next look.
TEST_F(ServerKeepAwake, ThePowerPollPicksUpTheSwitchBetweenBatteryAndMains) {
    RavuServer& server = f.started();
    server.setKeepMacAwake(true);
    server.setSettings(settingsWith(PowerMode::keepSystemAwake, false));
    ASSERT_TRUE(holds({kSystemHeld}));

    setOnBattery(true);
    f.clock.advance(KeepAwake::kPowerPollInterval - 1ms);
    testing::spinFor(200ms);
    EXPECT_TRUE(holds({kSystemHeld}));
    f.clock.advance(1ms);
    EXPECT_TRUE(holds({}));

    setOnBattery(false);
    f.clock.advance(KeepAwake::kPowerPollInterval);
    EXPECT_TRUE(holds({kSystemHeld}));

    // Allowed on battery: no poll, so unplugging changes nothing.
    server.setSettings(settingsWith(PowerMode::keepSystemAwake, true));
    const std::size_t timersWithoutPoll = f.clock.pendingTimers();
    setOnBattery(true);
    f.clock.advance(KeepAwake::kPowerPollInterval * 2);
    EXPECT_TRUE(holds({kSystemHeld}));

    // Polling again, then stopped: neither held nor looked at.
    server.setSettings(settingsWith(PowerMode::keepSystemAwake, false));
    EXPECT_TRUE(holds({}));
    EXPECT_EQ(f.clock.pendingTimers(), timersWithoutPoll + 1);
    server.stop();
    EXPECT_EQ(f.clock.pendingTimers(), timersWithoutPoll);
    setOnBattery(false);
    f.clock.advance(KeepAwake::kPowerPollInterval * 2);
    testing::spinFor(200ms);
    EXPECT_TRUE(holds({}));
}

}  // namespace
}  // namespace ravu
