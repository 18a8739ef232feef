#include "companion/server/KeepAwake.h"

namespace ravu {

KeepAwake::KeepAwake(Backends backends, QObject* context) : m_backends(backends), m_context(context) {}

void KeepAwake::update(bool switchedOn, const ControlSettings& settings) {
    m_switchedOn = switchedOn;
    m_settings = settings;
    release();
    if (!switchedOn || settings.macPowerMode == PowerMode::systemDefault) {
        m_powerPoll.reset();
        return;
    }
    if (settings.keepAwakeOnBattery) {
        m_powerPoll.reset();
    } else {
        startPowerPollIfNeeded();
        if (m_backends.powerSource.isOnBatteryPower()) return;
    }
    m_systemSleep = m_backends.inhibitor.inhibit(platform::IdleInhibition::systemSleep, kSystemReason);
    if (settings.macPowerMode == PowerMode::keepDisplayAwake) {
        m_displaySleep = m_backends.inhibitor.inhibit(platform::IdleInhibition::displaySleep, kDisplayReason);
    }
}

void KeepAwake::stop() {
    release();
    m_powerPoll.reset();
}

void KeepAwake::release() {
    m_systemSleep.reset();
    m_displaySleep.reset();
}

void KeepAwake::startPowerPollIfNeeded() {
    if (m_powerPoll) return;
    m_lastOnBattery = m_backends.powerSource.isOnBatteryPower();
    m_powerPoll = m_backends.clock.startRepeating(kPowerPollInterval, m_context, [this] { pollPowerSource(); });
}

// Only a switch between battery and line power changes what is held.
void KeepAwake::pollPowerSource() {
    const bool onBattery = m_backends.powerSource.isOnBatteryPower();
    if (onBattery == m_lastOnBattery) return;
    m_lastOnBattery = onBattery;
    update(m_switchedOn, m_settings);
}

}  // namespace ravu
