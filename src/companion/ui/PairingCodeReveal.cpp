/*
 * Switches the code's visibility, with a counter that lets outdated timers run out without effect.
 */
#include "companion/ui/PairingCodeReveal.h"

#include "companion/ui/ShellClock.h"

namespace ravu::ui {

PairingCodeReveal::PairingCodeReveal(ShellClock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

void PairingCodeReveal::show() {
    const std::uint64_t showing = ++m_showings;
    setShown(true);
    m_clock.callAfter(kShownFor, this, [this, showing] {
        // Shown at 0:00 and again at 1:30, the first timer fires at 2:00 holding 1 while the
        // counter is at 2, so the code stays until 3:30.
        if (showing == m_showings) setShown(false);
    });
}

void PairingCodeReveal::hide() {
    ++m_showings;
    setShown(false);
}

void PairingCodeReveal::setShown(bool shown) {
    if (shown == m_shown) return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

}  // namespace ravu::ui
