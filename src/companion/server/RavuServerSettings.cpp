#include "companion/server/KeepAwake.h"
#include "companion/server/RavuServer.h"
#include "companion/voice/engine/DictationEngine.h"
#include "platform/clipboard/Clipboard.h"

namespace ravu {
namespace {

using namespace std::chrono_literals;

constexpr auto kClipboardPollInterval = 750ms;

}  // namespace

// Runs on every assignment of the settings, also of an unchanged record.
void RavuServer::runSettingsChain() {
    m_injector->setSettings(m_settings);
    m_files.saveSettings(m_settings);
    updateSleepAssertion();
    broadcast(msg::SettingsSnapshot{m_settings});
    if (m_settings.dictationMode == DictationEngineMode::localWhisper && m_dictation.loadState().isIdle()) {
        m_dictation.preloadSelectedModel();
    }
}

// A server that is not running holds nothing, whatever is assigned meanwhile.
void RavuServer::updateSleepAssertion() {
    if (m_started) m_keepAwake->update(m_keepMacAwake, m_settings);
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

// One timer at most: a poll that ended and the one that replaced it cannot meet.
void RavuServer::startClipboardMonitorIfNeeded() {
    if (m_clipboardPoll) return;
    m_clipboardPoll =
        m_services.injector.clock.startRepeating(kClipboardPollInterval, this, [this] { pollClipboard(); });
}

// Reads only the change counter on a quiet tick; the content is looked at when it moved.
void RavuServer::pollClipboard() {
    if (m_activeConnections.empty()) {
        m_clipboardPoll.reset();
        return;
    }
    const std::int64_t count = m_services.injector.clipboard.changeCount();
    if (count == m_lastBroadcastClipboardChangeCount) return;
    m_lastBroadcastClipboardChangeCount = count;
    broadcast(msg::ClipboardStatus{currentMacClipboardStatus()});
}

}  // namespace ravu
