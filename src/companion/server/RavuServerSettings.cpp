#include "companion/server/RavuServer.h"
#include "companion/voice/DictationEngine.h"
#include "platform/clipboard/Clipboard.h"

namespace ravu {

// Runs on every assignment of the settings, also of an unchanged record.
void RavuServer::runSettingsChain() {
    m_injector->setSettings(m_settings);
    m_files.saveSettings(m_settings);
    broadcast(msg::SettingsSnapshot{m_settings});
    if (m_settings.dictationMode == DictationEngineMode::localWhisper && m_dictation.loadState().isIdle()) {
        m_dictation.preloadSelectedModel();
    }
}

void RavuServer::saveShortcutDeck(const ShortcutDeckSnapshot& deck) { m_files.saveShortcutDeck(deck); }

ClipboardStatusUpdate RavuServer::currentMacClipboardStatus() const {
    const platform::Clipboard& clipboard = m_services.injector.clipboard;
    using Kind = ClipboardStatusUpdate::ContentKind;
    switch (clipboard.contentKind()) {
        case platform::ClipboardContentKind::image:
            return {true, Kind::image, clipboard.changeCount()};
        case platform::ClipboardContentKind::text:
            return {true, Kind::text, clipboard.changeCount()};
        case platform::ClipboardContentKind::empty:
            break;
    }
    return {false, Kind::empty, clipboard.changeCount()};
}

void RavuServer::handleScreenshotCopied(std::int64_t changeCount) {
    m_lastBroadcastClipboardChangeCount = changeCount;
    broadcast(msg::ClipboardStatus{{true, ClipboardStatusUpdate::ContentKind::screenshot, changeCount}});
}

}  // namespace ravu
