#pragma once

#include <functional>
#include <optional>

#include "core/support/Uuid.h"

namespace ravu {

class InputInjector;

// Who holds the host's left button down through a drag, so that only its own end lets go: the
// session whose input put it down, or the input datagrams, which belong to no session. A drag
// the datagrams hold ends once no session of another client is left to be dragging. What is
// noted counts only while the injector's button is down. Main thread.
class LeftButtonHold {
public:
    explicit LeftButtonHold(InputInjector& injector);

    // Runs one piece of input from a session, or from the datagrams when there is none, and notes
    // whether it put the button down.
    void run(const std::optional<Uuid>& session, const std::function<void()>& input);
    // The session ended: a drag it holds ends with it.
    void sessionEnded(const Uuid& sessionID);
    // No other client is left: a drag the datagrams hold ends.
    void releaseDatagramDrag();

private:
    struct Holder {
        std::optional<Uuid> session;  // none: the datagrams
    };

    void release();

    InputInjector& m_injector;
    std::optional<Holder> m_holder;
};

}  // namespace ravu
