#pragma once

#include <memory>

namespace ravu::platform {

// Where the machine's power comes from now.
class PowerSource {
public:
    virtual ~PowerSource() = default;
    // False when nothing is known (a desktop without batteries, no power information).
    virtual bool isOnBatteryPower() const = 0;
};

// The kernel's power supplies (/sys/class/power_supply).
std::unique_ptr<PowerSource> makePowerSource();

}  // namespace ravu::platform
