// Scrolling with phases, locally made momentum after a released gesture, and pinch zoom.

#include <algorithm>
#include <cmath>

#include "companion/input/InputArithmetic.h"
#include "companion/input/MacInputInjector.h"

namespace ravu {

namespace {

using namespace std::chrono_literals;
using platform::MomentumPhase;
using WirePhase = RavuDatagram::ScrollPhase;

constexpr double kStaleGestureSeconds = 1.0;
constexpr double kSampleWindowSeconds = 0.095;
constexpr double kVelocityWindowSeconds = 0.11;
constexpr double kNewestSampleMaxAgeSeconds = 0.09;
constexpr double kMinSampleSpanSeconds = 0.028;
constexpr double kMinMomentumSpeed = 85;
constexpr double kMaxMomentumSpeed = 4200;
constexpr double kMomentumStopSpeed = 14;
constexpr auto kMomentumInterval = 8333us;
constexpr double kMaxStepSeconds = 0.04;
constexpr double kMinStepSeconds = 0.002;
constexpr double kDecayPerMillisecond = 0.9982;
constexpr double kFixedPointScale = 65536;
constexpr double kPinchStep = 0.11;

}  // namespace

double MacInputInjector::scrollFactor() const {
    return m_settings.naturalScrolling ? m_settings.scrollSpeed : -m_settings.scrollSpeed;
}

void MacInputInjector::postScroll(std::int32_t verticalSteps, std::int32_t horizontalSteps, std::int64_t fixedVertical,
                                  std::int64_t fixedHorizontal, platform::ScrollPhase phase, MomentumPhase momentum) {
    post(platform::ScrollWheel{.verticalSteps = verticalSteps,
                               .horizontalSteps = horizontalSteps,
                               .fixedPointVertical = fixedVertical,
                               .fixedPointHorizontal = fixedHorizontal,
                               .phase = phase,
                               .momentumPhase = momentum,
                               .flags = heldModifierFlags()});
}

// Turns accumulated scroll into whole steps, keeps the fractions, and posts a step event with the
// fixed-point delta of this motion. `momentumContinues` is set for momentum events: whether a
// momentum begin was posted before.
void MacInputInjector::postScrollSteps(double accX, double accY, double& remainderX, double& remainderY, double deltaX,
                                       double deltaY, platform::ScrollPhase phase,
                                       std::optional<bool> momentumContinues) {
    const std::int32_t stepsX = input::truncateToInt32(accX);
    const std::int32_t stepsY = input::truncateToInt32(accY);
    remainderX = input::truncationRemainder(accX);
    remainderY = input::truncationRemainder(accY);
    if (stepsX == 0 && stepsY == 0) return;
    MomentumPhase momentum = MomentumPhase::none;
    if (momentumContinues) {
        momentum = *momentumContinues ? MomentumPhase::continuing : MomentumPhase::begin;
        m_sentScrollMomentumBegan = true;
    }
    postScroll(stepsY, stepsX, input::roundToInt64(deltaY * kFixedPointScale),
               input::roundToInt64(deltaX * kFixedPointScale), phase, momentum);
}

void MacInputInjector::scroll(double dx, double dy, WirePhase phase) {
    const double now = m_backends.clock.uptimeSeconds();
    switch (phase) {
        case WirePhase::ended: {
            m_scrollRemainderX = 0;
            m_scrollRemainderY = 0;
            const bool wasPhased = m_inPhasedScrollGesture;
            m_inPhasedScrollGesture = false;
            if (wasPhased) postScroll(0, 0, 0, 0, platform::ScrollPhase::ended, MomentumPhase::none);
            if (m_settings.scrollMomentumEnabled) {
                // On ended, the two values are the client's release velocity.
                if (const auto velocity = resolveScrollReleaseVelocity(dx, dy, now)) {
                    startLocalScrollMomentum(velocity->vx, velocity->vy);
                }
            }
            m_recentScrollSamples.clear();
            return;
        }
        case WirePhase::began:
            cancelLocalScrollMomentum(true);
            m_scrollRemainderX = 0;
            m_scrollRemainderY = 0;
            m_recentScrollSamples.clear();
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

void MacInputInjector::scrollWithDelta(double dx, double dy, WirePhase phase, double now) {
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
            m_recentScrollSamples.push_back({dx, dy, now});
            const auto firstKept = std::find_if(m_recentScrollSamples.begin(), m_recentScrollSamples.end(),
                                                [now](const auto& s) { return s.time >= now - kSampleWindowSeconds; });
            m_recentScrollSamples.erase(m_recentScrollSamples.begin(), firstKept);
        }
    }
    const double factor = scrollFactor();
    const double accX = m_scrollRemainderX + dx * factor;
    const double accY = dy * factor + m_scrollRemainderY;
    const auto scrollPhase =
        clientMomentum || !m_inPhasedScrollGesture ? platform::ScrollPhase::none : platform::ScrollPhase::changed;
    postScrollSteps(accX, accY, m_scrollRemainderX, m_scrollRemainderY, dx * factor, dy * factor, scrollPhase,
                    clientMomentum ? std::optional<bool>(m_sentScrollMomentumBegan) : std::nullopt);
}

std::optional<MacInputInjector::Velocity> MacInputInjector::resolveScrollReleaseVelocity(double suppliedVX,
                                                                                         double suppliedVY,
                                                                                         double now) const {
    Velocity velocity{suppliedVX, suppliedVY};
    double speed = std::hypot(suppliedVX, suppliedVY);
    if (!(speed >= 1)) {
        double sumX = 0;
        double sumY = 0;
        std::optional<double> oldest;
        std::optional<double> newest;
        for (const auto& sample : m_recentScrollSamples) {
            if (now - sample.time > kVelocityWindowSeconds) continue;
            sumX += sample.dx;
            sumY += sample.dy;
            if (!oldest) oldest = sample.time;
            newest = sample.time;
        }
        if (!newest || now - *newest > kNewestSampleMaxAgeSeconds) return std::nullopt;
        const double span = std::max(*newest - *oldest, kMinSampleSpanSeconds);
        velocity = {sumX / span, sumY / span};
        speed = std::hypot(velocity.vx, velocity.vy);
    }
    if (!(speed >= kMinMomentumSpeed)) return std::nullopt;  // also not a number
    const double target = speed > 600
                              ? std::min(speed * (1.08 + 0.42 * std::min((speed - 600) / 1400, 1.0)), kMaxMomentumSpeed)
                              : std::min(speed * 1.02, kMaxMomentumSpeed);
    return Velocity{velocity.vx * target / speed, velocity.vy * target / speed};
}

void MacInputInjector::startLocalScrollMomentum(double vxPointsPerSecond, double vyPointsPerSecond) {
    cancelLocalScrollMomentum(false);
    m_momentumVX = vxPointsPerSecond;
    m_momentumVY = vyPointsPerSecond;
    m_momentumRemainderX = 0;
    m_momentumRemainderY = 0;
    m_sentScrollMomentumBegan = false;
    m_momentumLastTime = m_backends.clock.uptimeSeconds();
    m_momentumTimer = m_backends.clock.startRepeating(kMomentumInterval, this, [this] { stepLocalScrollMomentum(); });
}

void MacInputInjector::stepLocalScrollMomentum() {
    const double now = m_backends.clock.uptimeSeconds();
    const double raw = now - m_momentumLastTime;
    m_momentumLastTime = now;
    // Late or early timer firings neither jump nor stall the scroll.
    const double dt = raw >= kMaxStepSeconds ? kMaxStepSeconds : std::max(raw, kMinStepSeconds);
    const double decay = std::pow(kDecayPerMillisecond, dt * 1000);
    m_momentumVX *= decay;
    m_momentumVY *= decay;
    if (!(std::hypot(m_momentumVX, m_momentumVY) >= kMomentumStopSpeed)) {
        cancelLocalScrollMomentum(true);
        return;
    }
    const double factor = scrollFactor();
    const double stepX = dt * m_momentumVX * factor;
    const double stepY = dt * m_momentumVY * factor;
    postScrollSteps(m_momentumRemainderX + stepX, stepY + m_momentumRemainderY, m_momentumRemainderX,
                    m_momentumRemainderY, stepX, stepY, platform::ScrollPhase::none, m_sentScrollMomentumBegan);
}

void MacInputInjector::cancelLocalScrollMomentum(bool sendEnd) {
    m_momentumTimer.reset();
    m_momentumVX = 0;
    m_momentumVY = 0;
    m_momentumRemainderX = 0;
    m_momentumRemainderY = 0;
    if (sendEnd && m_sentScrollMomentumBegan) {
        m_sentScrollMomentumBegan = false;
        postScroll(0, 0, 0, 0, platform::ScrollPhase::none, MomentumPhase::end);
    }
}

void MacInputInjector::handlePinch(double delta) {
    if (!m_settings.pinchToZoomEnabled) return;
    m_pinchAccumulator += delta;
    int started = 0;
    while (m_pinchAccumulator >= kPinchStep && started < kMaxZoomStepsPerPinch) {
        m_pinchAccumulator -= kPinchStep;
        ++started;
        performSteppedChord("equal", "command");
    }
    while (m_pinchAccumulator <= -kPinchStep && started < kMaxZoomStepsPerPinch) {
        m_pinchAccumulator += kPinchStep;
        ++started;
        performSteppedChord("minus", "command");
    }
    // Whatever lies beyond the bound is dropped, not carried into later pinches.
    if (std::fabs(m_pinchAccumulator) >= kPinchStep) m_pinchAccumulator = std::fmod(m_pinchAccumulator, kPinchStep);
}

}  // namespace ravu
