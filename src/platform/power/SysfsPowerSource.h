#pragma once

#include <filesystem>

#include "platform/power/PowerSource.h"

namespace ravu::platform {

// Reads the kernel's power-supply folders afresh on every question. On battery when the machine
// has a battery of its own (not a peripheral's) and no line power is online; where no line-power
// supply is listed at all, when such a battery is discharging.
class SysfsPowerSource final : public PowerSource {
public:
    explicit SysfsPowerSource(std::filesystem::path root = "/sys/class/power_supply");

    bool isOnBatteryPower() const override;

private:
    std::filesystem::path m_root;
};

}  // namespace ravu::platform
