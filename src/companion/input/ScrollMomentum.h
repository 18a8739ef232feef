#pragma once

#include <optional>
#include <vector>

#include "companion/input/WheelStepCarry.h"

namespace ravu {

// The scroll momentum made here after a released phased gesture. The gesture's recent samples
// give the release velocity when the client supplies none; a run then decays that velocity tick
// by tick into wheel steps. Times are seconds of uptime. The owner drives the ticks.
class ScrollMomentum {
public:
    // Points per second.
    struct Velocity {
        double vx = 0;
        double vy = 0;
        friend bool operator==(const Velocity&, const Velocity&) = default;
    };
    // One tick's scroll: its whole wheel steps and the unrounded motion they come from.
    struct Step {
        WheelSteps steps;
        double dx = 0;
        double dy = 0;
    };

    // A sample of the gesture under way (the client's deltas, unscaled); only the samples of the
    // last 0.095 s are kept.
    void addSample(double dx, double dy, double now);
    void clearSamples() { m_samples.clear(); }

    // The velocity a run starts with for a gesture released now: the supplied one, or when that
    // is below 1 point per second the samples' of the last 0.11 s (none when the newest is older
    // than 0.09 s); boosted above 600, at most 4200; none below 85 (or not a number).
    std::optional<Velocity> releaseVelocity(double suppliedVX, double suppliedVY, double now) const;

    void start(Velocity velocity, double now);
    // Advances the run to `now` and gives its scroll, scaled by `factor`. A tick counts as 2 to
    // 40 ms whatever the timer did, so late or early ticks neither jump nor stall. None once the
    // velocity has decayed below 14 points per second, which ends the run, or when none runs.
    std::optional<Step> step(double now, double factor);
    void stop();

private:
    struct Sample {
        double dx = 0;
        double dy = 0;
        double time = 0;
    };

    std::vector<Sample> m_samples;
    bool m_running = false;
    Velocity m_velocity;
    double m_lastTime = 0;
    WheelStepCarry m_carry;
};

}  // namespace ravu
