#pragma once

#include <string>

#include "core/support/Uuid.h"

namespace ravu {

class InputInjector;

// The host's own dictation key, which does the work in the hot-key engine mode: pressed when a
// client starts talking and let go when it stops, held under an owner of the session's own so
// that nothing else lets go of it, or, in the toggle behaviour, tapped once at the start. The key,
// its modifiers and the behaviour are those of the injector's settings at the time. Main thread.
class DictationShortcut {
public:
    explicit DictationShortcut(InputInjector& injector);

    void press(const Uuid& sessionID);
    void release(const Uuid& sessionID);
    // The session ended: a key it still holds goes up.
    void endSession(const Uuid& sessionID);

private:
    static std::string ownerOf(const Uuid& sessionID);
    void sendKey(const Uuid& sessionID, bool down);

    InputInjector& m_injector;
};

}  // namespace ravu
