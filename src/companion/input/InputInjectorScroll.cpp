// Scrolling with phases, locally made momentum after a released gesture, and pinch zoom.

#include <cmath>
#include <cstdlib>

#include "companion/input/InputArithmetic.h"
#include "companion/input/InputInjector.h"

namespace ravu {

namespace {

using namespace std::chrono_literals;
using platform::MomentumPhase;
using WirePhase = RavuDatagram::ScrollPhase;

constexpr double kStaleGestureSeconds = 1.0;
constexpr auto kMomentumInterval = 8333us;
constexpr double kFixedPointScale = 65536;

}  // namespace

double InputInjector::scrollFactor() const {
    return m_settings.naturalScrolling ? m_settings.scrollSpeed : -m_settings.scrollSpeed;
}

void InputInjector::postScroll(std::int32_t verticalSteps, std::int32_t horizontalSteps, std::int64_t fixedVertical,
                               std::int64_t fixedHorizontal, platform::ScrollPhase phase, MomentumPhase momentum) {
    post(platform::ScrollWheel{.verticalSteps = verticalSteps,
                               .horizontalSteps = horizontalSteps,
                               .fixedPointVertical = fixedVertical,
                               .fixedPointHorizontal = fixedHorizontal,
                               .phase = phase,
                               .momentumPhase = momentum,
                               .flags = heldModifierFlags()});
}

// Posts a step event with the fixed-point delta of this motion, unless it makes no whole step.
// `momentumContinues` is set for momentum events: whether a momentum begin was posted before.
void InputInjector::postScrollSteps(WheelSteps steps, double deltaX, double deltaY, platform::ScrollPhase phase,
                                    std::optional<bool> momentumContinues) {
    if (steps.x == 0 && steps.y == 0) return;
    MomentumPhase momentum = MomentumPhase::none;
    if (momentumContinues) {
        momentum = *momentumContinues ? MomentumPhase::continuing : MomentumPhase::begin;
        m_sentScrollMomentumBegan = true;
    }
    postScroll(steps.y, steps.x, input::roundToInt64(deltaY * kFixedPointScale),
               input::roundToInt64(deltaX * kFixedPointScale), phase, momentum);
}

void InputInjector::scroll(double dx, double dy, WirePhase phase) {
    const double now = m_backends.clock.uptimeSeconds();
    switch (phase) {
        case WirePhase::ended: {
            m_scrollCarry.clear();
            const bool wasPhased = m_inPhasedScrollGesture;
            m_inPhasedScrollGesture = false;
            if (wasPhased) postScroll(0, 0, 0, 0, platform::ScrollPhase::ended, MomentumPhase::none);
            if (m_settings.scrollMomentumEnabled) {
                // On ended, the two values are the client's release velocity.
                if (const auto velocity = m_momentum.releaseVelocity(dx, dy, now)) startLocalScrollMomentum(*velocity);
            }
            m_momentum.clearSamples();
            return;
        }
        case WirePhase::began:
            cancelLocalScrollMomentum(true);
            m_scrollCarry.clear();
            m_momentum.clearSamples();
            m_sentScrollMomentumBegan = false;
            m_inPhasedScrollGesture = true;
            m_lastPhasedScrollTime = now;
            postScroll(0, 0, 0, 0, platform::ScrollPhase::began, MomentumPhase::none);
            return;
        case WirePhase::momentum:
            if (dx == 0 && dy == 0) {
                cancelLocalScrollMomentum(true);
                return;
            }
            scrollWithDelta(dx, dy, phase, now);
            return;
        case WirePhase::none:
        case WirePhase::changed:
            scrollWithDelta(dx, dy, phase, now);
            return;
    }
}

void InputInjector::scrollWithDelta(double dx, double dy, WirePhase phase, double now) {
    if (m_inPhasedScrollGesture && now - m_lastPhasedScrollTime > kStaleGestureSeconds) {
        m_inPhasedScrollGesture = false;
    }
    const bool clientMomentum = phase == WirePhase::momentum;
    if (clientMomentum) {
        cancelLocalScrollMomentum(false);  // the client's momentum run goes on
    } else {
        cancelLocalScrollMomentum(true);
        if (m_inPhasedScrollGesture) {
            m_lastPhasedScrollTime = now;
            m_momentum.addSample(dx, dy, now);
        }
    }
    const double factor = scrollFactor();
    const auto scrollPhase =
        clientMomentum || !m_inPhasedScrollGesture ? platform::ScrollPhase::none : platform::ScrollPhase::changed;
    postScrollSteps(m_scrollCarry.add(dx * factor, dy * factor), dx * factor, dy * factor, scrollPhase,
                    clientMomentum ? std::optional<bool>(m_sentScrollMomentumBegan) : std::nullopt);
}

void InputInjector::startLocalScrollMomentum(ScrollMomentum::Velocity velocity) {
    cancelLocalScrollMomentum(false);
    m_sentScrollMomentumBegan = false;
    m_momentum.start(velocity, m_backends.clock.uptimeSeconds());
    m_momentumTimer = m_backends.clock.startRepeating(kMomentumInterval, this, [this] { stepLocalScrollMomentum(); });
}

void InputInjector::stepLocalScrollMomentum() {
    const auto step = m_momentum.step(m_backends.clock.uptimeSeconds(), scrollFactor());
    if (!step) {
        cancelLocalScrollMomentum(true);
        return;
    }
    postScrollSteps(step->steps, step->dx, step->dy, platform::ScrollPhase::none, m_sentScrollMomentumBegan);
}

void InputInjector::cancelLocalScrollMomentum(bool sendEnd) {
    m_momentumTimer.reset();
    m_momentum.stop();
    if (sendEnd && m_sentScrollMomentumBegan) {
        m_sentScrollMomentumBegan = false;
        postScroll(0, 0, 0, 0, platform::ScrollPhase::none, MomentumPhase::end);
    }
}

void InputInjector::handlePinch(double delta) {
    if (!m_settings.pinchToZoomEnabled) return;
    const int steps = m_pinch.add(delta);
    for (int step = 0; step < std::abs(steps); ++step) performSteppedChord(steps > 0 ? "equal" : "minus", "command");
}

}  // namespace ravu
