#include "companion/input/ScrollMomentum.h"

#include <algorithm>
#include <cmath>

namespace ravu {

namespace {

constexpr double kSampleWindowSeconds = 0.095;
constexpr double kVelocityWindowSeconds = 0.11;
constexpr double kNewestSampleMaxAgeSeconds = 0.09;
constexpr double kMinSampleSpanSeconds = 0.028;
constexpr double kMinMomentumSpeed = 85;
constexpr double kMaxMomentumSpeed = 4200;
constexpr double kMomentumStopSpeed = 14;
constexpr double kMaxStepSeconds = 0.04;
constexpr double kMinStepSeconds = 0.002;
constexpr double kDecayPerMillisecond = 0.9982;

}  // namespace

void ScrollMomentum::addSample(double dx, double dy, double now) {
    m_samples.push_back({dx, dy, now});
    const auto firstKept = std::find_if(m_samples.begin(), m_samples.end(),
                                        [now](const Sample& s) { return s.time >= now - kSampleWindowSeconds; });
    m_samples.erase(m_samples.begin(), firstKept);
}

std::optional<ScrollMomentum::Velocity> ScrollMomentum::releaseVelocity(double suppliedVX, double suppliedVY,
                                                                        double now) const {
    Velocity velocity{suppliedVX, suppliedVY};
    double speed = std::hypot(suppliedVX, suppliedVY);
    if (!(speed >= 1)) {
        double sumX = 0;
        double sumY = 0;
        std::optional<double> oldest;
        std::optional<double> newest;
        for (const auto& sample : m_samples) {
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

void ScrollMomentum::start(Velocity velocity, double now) {
    m_running = true;
    m_velocity = velocity;
    m_lastTime = now;
    m_carry.clear();
}

std::optional<ScrollMomentum::Step> ScrollMomentum::step(double now, double factor) {
    if (!m_running) return std::nullopt;
    const double raw = now - m_lastTime;
    m_lastTime = now;
    const double dt = raw >= kMaxStepSeconds ? kMaxStepSeconds : std::max(raw, kMinStepSeconds);
    const double decay = std::pow(kDecayPerMillisecond, dt * 1000);
    m_velocity.vx *= decay;
    m_velocity.vy *= decay;
    if (!(std::hypot(m_velocity.vx, m_velocity.vy) >= kMomentumStopSpeed)) {
        stop();
        return std::nullopt;
    }
    const double dx = dt * m_velocity.vx * factor;
    const double dy = dt * m_velocity.vy * factor;
    return Step{m_carry.add(dx, dy), dx, dy};
}

void ScrollMomentum::stop() {
    m_running = false;
    m_velocity = {};
    m_carry.clear();
}

}  // namespace ravu
