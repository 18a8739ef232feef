#include "companion/server/KeepAwake.h"
#include "companion/server/RavuServer.h"
#include "companion/server/SessionTable.h"
#include "companion/voice/engine/DictationEngine.h"
#include "core/support/PreferencesStore.h"

namespace ravu {

void RavuServer::setKeepMacAwake(bool keepAwake) {
    if (keepAwake != m_keepMacAwake) {
        m_keepMacAwake = keepAwake;
        Q_EMIT keepMacAwakeChanged();
    }
    m_services.preferences.setBool(kKeepMacAwakeKey, keepAwake);
    updateSleepAssertion();
}

void RavuServer::setSettings(const ControlSettings& settings) {
    if (!(settings == m_settings)) {
        m_settings = settings;
        Q_EMIT settingsChanged();
    }
    runSettingsChain();
}

// Runs on every assignment of the settings, also of an unchanged record.
void RavuServer::runSettingsChain() {
    m_injector->setSettings(m_settings);
    m_files.saveSettings(m_settings);
    updateSleepAssertion();
    m_sessions->broadcast(msg::SettingsSnapshot{m_settings});
    if (m_settings.dictationMode == DictationEngineMode::localWhisper && m_dictation.loadState().isIdle()) {
        m_dictation.preloadSelectedModel();
    }
}

// A server that is not running holds nothing, whatever is assigned meanwhile.
void RavuServer::updateSleepAssertion() {
    if (m_started) m_keepAwake->update(m_keepMacAwake, m_settings);
}

}  // namespace ravu
