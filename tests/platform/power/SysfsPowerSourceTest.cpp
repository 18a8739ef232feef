#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "platform/power/SysfsPowerSource.h"
#include "testing/TemporaryFolder.h"

namespace ravu::platform {
namespace {

// Supplies by folder name, each with its attributes.
using Supplies = std::map<std::string, std::map<std::string, std::string>>;

struct PowerCase {
    const char* name;
    Supplies supplies;
    bool onBattery;
};

class SysfsPowerSourceTest : public ::testing::TestWithParam<PowerCase> {};

TEST_P(SysfsPowerSourceTest, TellsBatteryFromLinePower) {
    testing::TemporaryFolder root;
    for (const auto& [supply, attributes] : GetParam().supplies) {
        std::filesystem::create_directories(root / supply);
        for (const auto& [name, value] : attributes) std::ofstream(root / supply / name) << value << "\n";
    }
    EXPECT_EQ(SysfsPowerSource(root.path()).isOnBatteryPower(), GetParam().onBattery);
}

Supplies laptop(const char* adapterOnline, const char* status) {
    return {{"AC", {{"type", "Mains"}, {"online", adapterOnline}}},
            {"BAT0", {{"type", "Battery"}, {"status", status}, {"scope", "System"}}}};
}

INSTANTIATE_TEST_SUITE_P(
    Supplies, SysfsPowerSourceTest,
    ::testing::Values(
        PowerCase{"NothingListed", {}, false}, PowerCase{"AdapterIn", laptop("1", "Charging"), false},
        PowerCase{"AdapterInBatteryFull", laptop("1", "Full"), false},
        PowerCase{"AdapterOut", laptop("0", "Discharging"), true},
        // Line power gone is what counts, whatever the battery reports meanwhile.
        PowerCase{"AdapterOutBatteryNotCharging", laptop("0", "Not charging"), true},
        PowerCase{"UsbCharger",
                  {{"ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"online", "1"}}},
                   {"BAT1", {{"type", "Battery"}, {"status", "Charging"}}}},
                  false},
        PowerCase{"NoAdapterListedDischarging", {{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}}}, true},
        PowerCase{"NoAdapterListedCharging", {{"BAT0", {{"type", "Battery"}, {"status", "Charging"}}}}, false},
        // A wireless mouse's battery says nothing about this machine's power.
        PowerCase{"PeripheralBatteryOnly",
                  {{"hidpp_battery_0", {{"type", "Battery"}, {"status", "Discharging"}, {"scope", "Device"}}}},
                  false},
        PowerCase{"DesktopWithAdapterOnly", {{"AC", {{"type", "Mains"}, {"online", "0"}}}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SysfsPowerSource, AMissingFolderMeansLinePower) {
    EXPECT_FALSE(SysfsPowerSource("/nonexistent/power_supply").isOnBatteryPower());
}

}  // namespace
}  // namespace ravu::platform
