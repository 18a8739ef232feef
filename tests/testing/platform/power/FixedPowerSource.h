#pragma once

#include "platform/power/PowerSource.h"

namespace ravu::platform {

// On mains until the test says otherwise.
class FixedPowerSource final : public PowerSource {
public:
    bool isOnBatteryPower() const override { return m_onBattery; }
    void setOnBattery(bool onBattery) { m_onBattery = onBattery; }

private:
    bool m_onBattery = false;
};

}  // namespace ravu::platform
