#pragma once

namespace ravu {

// Pinch change not yet turned into zoom steps. Every 0.11 of change makes one step; one pinch
// makes at most kMaxStepsPerPinch of them and drops the change beyond, rather than carrying it.
class PinchAccumulator {
public:
    static constexpr double kStep = 0.11;
    static constexpr int kMaxStepsPerPinch = 16;

    // Adds one pinch's change; the zoom steps it completes, positive to zoom in, negative out.
    int add(double delta);
    // The change carried into the next pinch.
    double pending() const { return m_pending; }

private:
    double m_pending = 0;
};

}  // namespace ravu
