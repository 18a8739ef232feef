#include "companion/server/LeftButtonHold.h"

#include "companion/input/InputInjector.h"

namespace ravu {

LeftButtonHold::LeftButtonHold(InputInjector& injector) : m_injector(injector) {}

// A press while the button is already down changes nothing on the host: the drag stays with
// the one that started it.
void LeftButtonHold::run(const std::optional<Uuid>& session, const std::function<void()>& input) {
    const bool wasDown = m_injector.isLeftButtonDown();
    input();
    if (!m_injector.isLeftButtonDown()) {
        m_holder.reset();
    } else if (!wasDown) {
        m_holder = Holder{session};
    }
}

void LeftButtonHold::sessionEnded(const Uuid& sessionID) {
    if (m_holder && m_holder->session == sessionID) release();
}

void LeftButtonHold::releaseDatagramDrag() {
    if (m_holder && !m_holder->session) release();
}

void LeftButtonHold::release() {
    m_holder.reset();
    m_injector.setButton(RavuDatagram::MouseButton::left, false);  // nothing when a stop let go of it already
}

}  // namespace ravu
