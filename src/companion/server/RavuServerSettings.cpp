#include "companion/server/CoalescedFileWriter.h"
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
    m_saveReports.note(SaveReports::Subject::settings, m_services.preferences.file(),
                       m_services.preferences.setBool(kKeepMacAwakeKey, keepAwake));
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
    saveSettings();
    updateSleepAssertion();
    m_sessions->broadcast(msg::SettingsSnapshot{m_settings});
    if (m_settings.dictationMode == DictationEngineMode::localWhisper && m_dictation.loadState().isIdle()) {
        m_dictation.preloadSelectedModel();
    }
}

// Encoded now, written on the disk thread: the broadcast below does not wait for the disk.
void RavuServer::saveSettings() {
    if (auto text = m_files.settingsText(m_settings)) {
        m_settingsSaves->save(std::move(*text));
    } else {
        m_saveReports.note(SaveReports::Subject::settings, m_files.pathOf(ServerFiles::kSettingsFile),
                           std::make_error_code(std::errc::invalid_argument));
    }
}

void RavuServer::saveShortcutDeck(const ShortcutDeckSnapshot& deck) {
    if (auto text = ServerFiles::deckText(deck)) {
        m_deckSaves->save(std::move(*text));
    } else {
        m_saveReports.note(SaveReports::Subject::shortcuts, m_files.pathOf(ServerFiles::kShortcutsFile),
                           std::make_error_code(std::errc::invalid_argument));
    }
}

// The status line tells a failed save until something else is to be told, or until the file
// saves again, which puts back what the failure covered.
void RavuServer::showSaveFailure(const QString& text) {
    if (!m_statusIsSaveFailure) m_statusUnderSaveFailure = m_statusMessage;
    setStatusMessage(text);
    m_statusIsSaveFailure = true;
}

void RavuServer::clearSaveFailure(const QString& text) {
    if (m_statusIsSaveFailure && m_statusMessage == text) setStatusMessage(m_statusUnderSaveFailure);
}

// A server that is not running holds nothing, whatever is assigned meanwhile.
void RavuServer::updateSleepAssertion() {
    if (m_started) m_keepAwake->update(m_keepMacAwake, m_settings);
}

}  // namespace ravu
