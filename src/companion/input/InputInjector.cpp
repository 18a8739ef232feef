/*
 * Turns wire datagrams into pointer, scroll, click and pinch actions, and sends the resulting
 * events to the desktop's sink. Each datagram is checked, wakes the display if due, and is then
 * acted on. In a dry run, neither post() nor the wake-up reaches the desktop. Longer actions are
 * split into steps run by the injected clock, so the main thread is not blocked between them.
 */
#include "companion/input/InputInjector.h"

#include <QtGlobal>
#include <cmath>

#include "companion/input/KeyCodeMap.h"

namespace ravu {

namespace {

using namespace std::chrono_literals;

constexpr auto kDisplayWakeInterval = 1500ms;
// Wire values beyond this (points, points per second) come from no real gesture or screen.
constexpr double kMaxWireMagnitude = 1e6;

// Infinities and not-a-number are refused along with huge values; exactly 1e6 still passes.
bool isUsableWireValue(double value) { return std::isfinite(value) && std::fabs(value) <= kMaxWireMagnitude; }

}  // namespace

InputInjector::InputInjector(ControlSettings settings, Backends backends, QObject* parent)
    : QObject(parent),
      m_backends(backends),
      m_dryRun(qgetenv("RAVU_DRY_RUN") == "1"),
      m_settings(std::move(settings)),
      // The pauses between chunks of typed text let the receiving application keep up.
      m_keyboardOutput(backends.clock, this, {.chunkUnits = 20, .pause = 1500us},
                       [this](const platform::HostEvent& event) { m_backends.events.post(event); }) {}

InputInjector::~InputInjector() = default;

void InputInjector::wakeDisplayIfNeeded(bool force) {
    if (m_dryRun) return;
    const auto now = m_backends.clock.monotonicNow();
    // Input 1499 ms after the last wake is skipped, at 1500 ms it wakes again. A skipped call
    // leaves the stored time alone, so steady input still declares activity regularly.
    if (!force && m_lastDisplayWakeTime && now - *m_lastDisplayWakeTime < kDisplayWakeInterval) return;
    m_lastDisplayWakeTime = now;
    m_backends.userActivity.declareUserActivity();
    if (force) {
        // A move to where the pointer already is: an input event that leaves it in place.
        const auto location = pointerLocation();
        post(platform::MouseEvent{.type = platform::MouseEventType::moved, .location = {location.x, location.y}});
    }
}

void InputInjector::handleDatagram(const RavuDatagram& datagram) {
    using D = RavuDatagram;
    if (const auto* move = datagram.get<D::PointerMove>()) {
        if (!isUsableWireValue(move->dx) || !isUsableWireValue(move->dy)) return;
        cancelLocalScrollMomentum(true);
        wakeDisplayIfNeeded(false);
        movePointer(move->dx, move->dy);
    } else if (const auto* scrolled = datagram.get<D::Scroll>()) {
        // The one kind of input here that does not cancel scroll momentum first; its phase is
        // handed on to scroll().
        if (!isUsableWireValue(scrolled->dx) || !isUsableWireValue(scrolled->dy)) return;
        wakeDisplayIfNeeded(false);
        scroll(scrolled->dx, scrolled->dy, scrolled->phase);
    } else if (const auto* clicked = datagram.get<D::Click>()) {
        cancelLocalScrollMomentum(true);
        wakeDisplayIfNeeded(false);
        click(clicked->button, clicked->count);
    } else if (const auto* button = datagram.get<D::PointerButton>()) {
        cancelLocalScrollMomentum(true);
        wakeDisplayIfNeeded(false);
        setButton(button->button, button->isDown);
    } else if (const auto* pinch = datagram.get<D::PinchZoom>()) {
        if (!std::isfinite(pinch->delta)) return;
        cancelLocalScrollMomentum(true);
        wakeDisplayIfNeeded(false);
        handlePinch(pinch->delta);
    }
    // Pings and pongs are the server's to answer.
}

std::vector<PointerMath::DisplayRect> InputInjector::activeDisplayRects() const {
    return m_backends.displays.activeDisplays();
}

// Falls back to the origin when the sink cannot tell the position.
Point InputInjector::pointerLocation() const { return m_backends.events.pointerLocation().value_or(Point{}); }

std::uint64_t InputInjector::heldModifierFlags() const { return KeyCodeMap::flags(currentHeldModifiers()); }

void InputInjector::post(const platform::HostEvent& event) {
    if (m_dryRun) return;
    // Keys and text take the paced keyboard path, which ends in the same sink through the callback
    // given in the constructor; other events go there directly.
    if (std::holds_alternative<platform::KeyStroke>(event) || std::holds_alternative<platform::UnicodeText>(event)) {
        m_keyboardOutput.post(event);
    } else {
        m_backends.events.post(event);
    }
}

// The first step runs before this returns. Three steps with a 10 ms gap start at about 0, 10 and
// 20 ms, later if the steps themselves take time.
void InputInjector::runPacedSteps(std::chrono::milliseconds gap, std::vector<PacedStep> steps) {
    continuePacedSteps(std::make_shared<std::vector<PacedStep>>(std::move(steps)), 0, gap);
}

void InputInjector::continuePacedSteps(std::shared_ptr<std::vector<PacedStep>> steps, std::size_t next,
                                       std::chrono::milliseconds gap) {
    // A step that returns false drops the ones after it.
    if (next >= steps->size() || !(*steps)[next]()) return;
    if (next + 1 == steps->size()) return;
    // The shared pointer keeps the steps alive between timers, and `this` as context drops the
    // rest if the injector is destroyed.
    m_backends.clock.callAfter(gap, this, [this, steps, next, gap] { continuePacedSteps(steps, next + 1, gap); });
}

}  // namespace ravu
