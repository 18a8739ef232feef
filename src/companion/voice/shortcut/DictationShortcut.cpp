#include "companion/voice/shortcut/DictationShortcut.h"

#include "companion/input/InputInjector.h"
#include "core/support/UnicodeText.h"

namespace ravu {

DictationShortcut::DictationShortcut(InputInjector& injector) : m_injector(injector) {}

std::string DictationShortcut::ownerOf(const Uuid& sessionID) { return "dictate-" + sessionID.toString(); }

void DictationShortcut::press(const Uuid& sessionID) {
    const ControlSettings& settings = m_injector.settings();
    if (settings.dictationShortcutBehavior == DictationShortcutBehavior::toggle) {
        m_injector.tapKey(lowercased(settings.dictationShortcutKey), settings.dictationShortcutModifiers);
        return;
    }
    sendKey(sessionID, true);
}

void DictationShortcut::release(const Uuid& sessionID) {
    if (m_injector.settings().dictationShortcutBehavior != DictationShortcutBehavior::hold) return;
    sendKey(sessionID, false);
}

void DictationShortcut::sendKey(const Uuid& sessionID, bool down) {
    const ControlSettings& settings = m_injector.settings();
    m_injector.handleKeyEvent(
        {lowercased(settings.dictationShortcutKey), down, settings.dictationShortcutModifiers, false},
        ownerOf(sessionID));
}

void DictationShortcut::endSession(const Uuid& sessionID) { m_injector.releaseOwner(ownerOf(sessionID)); }

}  // namespace ravu
