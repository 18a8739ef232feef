#pragma once

#include <string>

#include "core/support/Uuid.h"

namespace ravu {

class InputInjector;

// The host's own dictation key, which does the work in the hot-key engine mode: pressed when a
// client starts talking and let go when it stops, held under an owner of the session's own so
// that nothing else lets go of it, or, in the toggle behaviour, tapped once at the start. The
// press follows the injector's settings at the time; the release lets go of whatever the press
// held, even when the key, the behaviour or the engine changed since. Main thread.
class DictationShortcut {
public:
    explicit DictationShortcut(InputInjector& injector);

    void press(const Uuid& sessionID);
    // The client stopped talking, or its session ended.
    void release(const Uuid& sessionID);

private:
    static std::string ownerOf(const Uuid& sessionID);

    InputInjector& m_injector;
};

}  // namespace ravu
