/*
 * Presses and lets go of the host's dictation key through the injector, keeping no state of its
 * own: the session's ID alone ties a release to its press.
 */
#include "companion/voice/shortcut/DictationShortcut.h"

#include "companion/input/InputInjector.h"
#include "core/support/UnicodeText.h"

namespace ravu {

DictationShortcut::DictationShortcut(InputInjector& injector) : m_injector(injector) {}

// The same ID gives the same owner, so release finds the held key without remembering which key it
// was.
std::string DictationShortcut::ownerOf(const Uuid& sessionID) { return "dictate-" + sessionID.toString(); }

void DictationShortcut::press(const Uuid& sessionID) {
    const ControlSettings& settings = m_injector.settings();
    const std::string key = lowercased(settings.dictationShortcutKey);
    if (settings.dictationShortcutBehavior == DictationShortcutBehavior::toggle) {
        m_injector.tapKey(key, settings.dictationShortcutModifiers);
        return;
    }
    // Key down without a key up: it stays held until the owner is released.
    m_injector.handleKeyEvent({key, true, settings.dictationShortcutModifiers, false}, ownerOf(sessionID));
}

// The owner holds only what the press held: nothing after a tap.
void DictationShortcut::release(const Uuid& sessionID) { m_injector.releaseOwner(ownerOf(sessionID)); }

}  // namespace ravu
