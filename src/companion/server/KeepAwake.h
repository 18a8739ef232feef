#pragma once

#include <QObject>
#include <memory>

#include "companion/input/InputClock.h"
#include "core/protocol/ControlSettings.h"
#include "platform/power/PowerSource.h"
#include "platform/power/SleepInhibitor.h"

namespace ravu {

// Keeps the machine, and in one mode its display, awake while the user's switch and the power
// settings ask for it. Unless staying awake on battery is allowed, the power source is looked at
// every 15 s and nothing is held while the machine runs on battery. Main thread.
class KeepAwake {
public:
    static constexpr std::chrono::seconds kPowerPollInterval{15};
    static constexpr const char* kSystemReason = "Ravu Companion keeping this computer awake for wireless control";
    static constexpr const char* kDisplayReason =
        "Ravu Companion keeping display awake and unlocked during remote session";

    struct Backends {
        platform::SleepInhibitor& inhibitor;
        platform::PowerSource& powerSource;
        InputClock& clock;
    };

    // `context` owns the power poll's timer callbacks.
    KeepAwake(Backends backends, QObject* context);

    // Lets go of everything and takes again what the switch and the settings ask for now.
    void update(bool switchedOn, const ControlSettings& settings);
    // Holds nothing and stops looking at the power source.
    void stop();
    bool isPollingPowerSource() const { return m_powerPoll != nullptr; }

private:
    void release();
    void startPowerPollIfNeeded();
    void pollPowerSource();

    Backends m_backends;
    QObject* m_context;
    bool m_switchedOn = false;
    ControlSettings m_settings;
    std::unique_ptr<platform::Inhibition> m_systemSleep;
    std::unique_ptr<platform::Inhibition> m_displaySleep;
    std::unique_ptr<RepeatingTimer> m_powerPoll;
    bool m_lastOnBattery = false;
};

}  // namespace ravu
