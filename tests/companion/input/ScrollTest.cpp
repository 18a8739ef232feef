/*
 * Drives an input injector with scroll and pinch input on a hand-advanced clock and compares the
 * wheel and key events that come out. Scroll deltas are scaled by the settings, split into whole
 * steps plus a carried fraction, and marked with a gesture or momentum phase. Releasing a gesture
 * may start a momentum run, whose steps appear as the test advances the clock; a pending timer
 * count of zero shows that no run is left. Events pile up over a test, so many tests clear them
 * before the part they check.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "InjectorTestFixture.h"

namespace ravu::testing {
namespace {

using namespace std::chrono_literals;
using platform::MomentumPhase;
using platform::ScrollWheel;
using Phase = RavuDatagram::ScrollPhase;
using EventPhase = platform::ScrollPhase;

// The vertical values come first here, while injector->scroll takes the horizontal delta first: at
// speed 2, scroll(-1.5, 3.25) is matched by 6 vertical and -3 horizontal steps. The fixed-point
// values count 65536 to a step and keep the fraction, so 6.5 steps give 425984 next to 6 whole
// steps.
ScrollWheel wheel(std::int32_t vertical, std::int32_t horizontal, std::int64_t fixedVertical,
                  std::int64_t fixedHorizontal, EventPhase phase = EventPhase::none,
                  MomentumPhase momentum = MomentumPhase::none, std::uint64_t flags = 0) {
    return ScrollWheel{.verticalSteps = vertical,
                       .horizontalSteps = horizontal,
                       .fixedPointVertical = fixedVertical,
                       .fixedPointHorizontal = fixedHorizontal,
                       .phase = phase,
                       .momentumPhase = momentum,
                       .flags = flags};
}

ScrollWheel marker(EventPhase phase, MomentumPhase momentum = MomentumPhase::none) {
    return wheel(0, 0, 0, 0, phase, momentum);
}

std::vector<MomentumPhase> momentumPhases(const std::vector<ScrollWheel>& wheels) {
    std::vector<MomentumPhase> phases;
    for (const auto& w : wheels) phases.push_back(w.momentumPhase);
    return phases;
}

class ScrollTest : public InjectorTest {
protected:
    // With natural set, a delta keeps its sign on the way to the wheel event. Without it the sign
    // is flipped, which is why positive deltas are expected back as negative steps in the tests
    // that pass false.
    void useSettings(double scrollSpeed, bool natural, bool momentum = true) {
        rebuildWith([&](ControlSettings& s) {
            s.scrollSpeed = scrollSpeed;
            s.naturalScrolling = natural;
            s.scrollMomentumEnabled = momentum;
        });
    }
    // A phased gesture: began, then changed samples of (0, dy) every 10 ms.
    void gesture(int samples, double dy) {
        // The gesture is left open, so the caller decides how it ends. Time moves before each
        // sample, so five samples lie 10 to 50 ms after the began, and the release velocity is
        // worked out from that spacing.
        injector->scroll(0, 0, Phase::began);
        for (int i = 0; i < samples; ++i) {
            clock.advance(10ms);
            injector->scroll(0, dy, Phase::changed);
        }
    }
};

TEST_F(ScrollTest, WholeStepsArePostedAndFractionsCarried) {
    useSettings(1, false);
    injector->scroll(0, 2.5, Phase::none);
    EXPECT_EQ(scrolls(), std::vector<ScrollWheel>{wheel(-2, 0, -163840, 0)});
    injector->scroll(0, 2.5, Phase::none);  // with the half step carried
    // The carried -0.5 plus -2.5 gives -3 whole steps, while the fixed-point value describes this
    // call's delta alone: -2.5 * 65536 = -163840 both times.
    EXPECT_EQ(scrolls().back(), wheel(-3, 0, -163840, 0));

    events.clear();
    injector->scroll(0.4, 0, Phase::none);  // less than a step: nothing, but carried
    EXPECT_TRUE(scrolls().empty());
    injector->scroll(0.7, 0, Phase::none);
    EXPECT_EQ(scrolls(), std::vector<ScrollWheel>{wheel(0, -1, 0, -45875)});
}

TEST_F(ScrollTest, NaturalScrollingKeepsTheSignAndSpeedScales) {
    useSettings(2, true);
    injector->handleKeyEvent(keyEvent("shift", true), "A");
    injector->scroll(-1.5, 3.25, Phase::none);
    EXPECT_EQ(scrolls(),
              std::vector<ScrollWheel>{wheel(6, -3, 425984, -196608, EventPhase::none, MomentumPhase::none, kShift)});
}

TEST_F(ScrollTest, APhasedGesturePostsBeganChangedAndEnded) {
    useSettings(1, true, false);
    injector->scroll(5, 5, Phase::began);  // the deltas of a began are not scrolled
    clock.advance(10ms);
    injector->scroll(0, 2, Phase::changed);
    clock.advance(10ms);
    injector->scroll(0, 0, Phase::ended);
    EXPECT_EQ(scrolls(),
              (std::vector<ScrollWheel>{marker(EventPhase::began), wheel(2, 0, 131072, 0, EventPhase::changed),
                                        marker(EventPhase::ended)}));
    // An ended without a gesture posts nothing; a scroll after it is not part of a gesture.
    events.clear();
    injector->scroll(0, 0, Phase::ended);
    injector->scroll(0, 1, Phase::changed);
    EXPECT_EQ(scrolls(), std::vector<ScrollWheel>{wheel(1, 0, 65536, 0, EventPhase::none)});
}

// The sample that comes 1100 ms after the began is still scrolled, but without a phase. The ended
// after it finds no gesture to close, so it starts no momentum either.
TEST_F(ScrollTest, AGestureWithoutSamplesForASecondGoesStale) {
    useSettings(1, true);
    injector->scroll(0, 0, Phase::began);
    clock.advance(1100ms);
    injector->scroll(0, 1, Phase::changed);
    injector->scroll(0, 0, Phase::ended);  // no ended event: the gesture was dropped
    EXPECT_EQ(scrolls(), (std::vector<ScrollWheel>{marker(EventPhase::began), wheel(1, 0, 65536, 0)}));
    EXPECT_EQ(clock.pendingTimers(), 0u) << "no momentum";
}

// Which samples count is the momentum's own rule; here: the injector feeds it the phased samples.
TEST_F(ScrollTest, ReleasingWithoutAVelocityTakesItFromTheGesturesSamples) {
    useSettings(1, true);
    gesture(5, 4);  // 500 points per second over the last 40 ms: a run of 510
    // An ended call carries a release velocity in place of a delta. The 0.5 given here is too
    // small to count, so the expected run is the one the samples yield.
    injector->scroll(0, 0.5, Phase::ended);
    events.clear();
    clock.advance(8333us);
    // Tick length in seconds times velocity, decayed by 0.9982 for each millisecond: 0.008333 *
    // 510 * 0.985 is about 4.19, so 4 whole steps go out and the fixed-point value keeps the
    // fraction.
    const double firstStep = 0.008333 * 510 * std::pow(0.9982, 8.333);
    EXPECT_EQ(scrolls(),
              std::vector<ScrollWheel>{wheel(static_cast<std::int32_t>(firstStep), 0, std::llround(firstStep * 65536),
                                             0, EventPhase::none, MomentumPhase::begin)});
}

TEST_F(ScrollTest, AGestureReleasedAfterAPauseHasNoMomentum) {
    useSettings(1, true);
    gesture(5, 4);
    clock.advance(100ms);
    injector->scroll(0, 0, Phase::ended);
    EXPECT_EQ(clock.pendingTimers(), 0u) << "no momentum";
    EXPECT_EQ(scrolls().back(), marker(EventPhase::ended));
}

TEST_F(ScrollTest, ReleasingAGestureStartsMomentumThatDecaysToOneEnd) {
    useSettings(1, true);
    gesture(5, 4);
    events.clear();
    clock.advance(10ms);
    injector->scroll(0, 0, Phase::ended);
    EXPECT_EQ(scrolls(), std::vector<ScrollWheel>{marker(EventPhase::ended)});
    clock.advance(10s);
    EXPECT_EQ(clock.pendingTimers(), 0u) << "the run ended";
    const auto wheels = scrolls();
    // Index 0 is the ended marker and the last entry the end marker, so four entries guarantee two
    // steps between them, enough for the loop to see both a begin and a continuing.
    ASSERT_GT(wheels.size(), 3u);
    EXPECT_EQ(wheels[1].momentumPhase, MomentumPhase::begin);
    EXPECT_EQ(wheels.back(), marker(EventPhase::none, MomentumPhase::end));
    int ends = 0;
    for (std::size_t i = 1; i + 1 < wheels.size(); ++i) {
        EXPECT_EQ(wheels[i].phase, EventPhase::none);
        if (i > 1) {
            EXPECT_EQ(wheels[i].momentumPhase, MomentumPhase::continuing);
        }
        EXPECT_GT(wheels[i].verticalSteps, 0);
        ends += wheels[i].momentumPhase == MomentumPhase::end;
    }
    EXPECT_EQ(ends, 0);
}

// The run's pacing is the momentum's own rule; here: its steps reach the events, scaled.
TEST_F(ScrollTest, MomentumStepsAreScaledLikeTheScrollItself) {
    useSettings(2, false);
    startMomentum(500);  // a run of 510
    clock.advance(8333us);
    const double firstStep = -2 * 0.008333 * 510 * std::pow(0.9982, 8.333);
    EXPECT_EQ(scrolls(),
              std::vector<ScrollWheel>{wheel(static_cast<std::int32_t>(firstStep), 0, std::llround(firstStep * 65536),
                                             0, EventPhase::none, MomentumPhase::begin)});
}

TEST_F(ScrollTest, InputInterruptingMomentumEndsItWithOneEndEvent) {
    useSettings(1, true);
    startMomentum(2000);
    clock.advance(50ms);
    events.clear();
    injector->handleDatagram(RavuDatagram::pointerMove(1, 1));
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(scrolls(), std::vector<ScrollWheel>{marker(EventPhase::none, MomentumPhase::end)});
    clock.advance(1s);
    EXPECT_EQ(scrolls().size(), 1u);
}

TEST_F(ScrollTest, MomentumThatNeverPostedAStepEndsSilently) {
    // A run from about 100 points per second that decays by 0.9982 per millisecond covers roughly
    // 60 points, which this speed scales to 0.06 of a step. As no begin was posted, an end would
    // have no partner, so none is expected.
    useSettings(0.001, true);
    startMomentum(100);
    clock.advance(10s);
    EXPECT_EQ(clock.pendingTimers(), 0u) << "the run ended";
    EXPECT_TRUE(scrolls().empty());
}

TEST_F(ScrollTest, MomentumIsOffWhenTheSettingIsOff) {
    useSettings(1, true, false);
    gesture(5, 4);
    injector->scroll(0, 3000, Phase::ended);
    EXPECT_EQ(clock.pendingTimers(), 0u) << "no momentum";
}

// Here the sender supplies the momentum as deltas; the injector labels the first one begin and the
// later ones continuing. The plain scroll belongs to no run, so the end marker must go out ahead
// of it.
TEST_F(ScrollTest, ClientMomentumBeginsContinuesAndEndsBeforeTheNextScroll) {
    useSettings(1, true);
    injector->scroll(0, 2, Phase::momentum);
    injector->scroll(0, 3, Phase::momentum);
    injector->scroll(0, 1, Phase::none);
    EXPECT_EQ(scrolls(),
              (std::vector<ScrollWheel>{wheel(2, 0, 131072, 0, EventPhase::none, MomentumPhase::begin),
                                        wheel(3, 0, 196608, 0, EventPhase::none, MomentumPhase::continuing),
                                        marker(EventPhase::none, MomentumPhase::end), wheel(1, 0, 65536, 0)}));
    // A momentum datagram without motion only ends the run.
    events.clear();
    injector->scroll(0, 2, Phase::momentum);
    injector->scroll(0, 0, Phase::momentum);
    injector->scroll(0, 0, Phase::momentum);
    EXPECT_EQ(momentumPhases(scrolls()), (std::vector<MomentumPhase>{MomentumPhase::begin, MomentumPhase::end}));
}

TEST_F(ScrollTest, ReleaseAllEndsMomentumAndTheGesture) {
    useSettings(1, true);
    startMomentum(3000);
    clock.advance(20ms);
    events.clear();
    injector->releaseAll();
    EXPECT_EQ(scrolls(), std::vector<ScrollWheel>{marker(EventPhase::none, MomentumPhase::end)});
    EXPECT_EQ(clock.pendingTimers(), 0u);

    gesture(2, 4);
    events.clear();
    injector->releaseAll();  // the gesture ends without an event of its own
    EXPECT_TRUE(scrolls().empty());
    injector->scroll(0, 1, Phase::changed);
    EXPECT_EQ(scrolls().back().phase, EventPhase::none);
}

TEST_F(ScrollTest, MomentumDiesWithTheInjector) {
    startMomentum(3000);
    injector.reset();
    // Cleared after the reset, so the check covers the second that follows: a timer that outlived
    // its injector would post into the empty record.
    events.clear();
    clock.advance(1s);
    EXPECT_TRUE(events.events().empty());
}

TEST_F(ScrollTest, ScrollBeyondTheStepRangeSaturatesWithoutCarryingTheExcess) {
    // 1e30 steps fit neither the 32-bit step count nor the 64-bit fixed-point value. Converting an
    // out-of-range floating-point value to an integer is undefined in C++, so it has to be clamped
    // first.
    useSettings(1e30, true);
    injector->scroll(1, -1, Phase::none);
    EXPECT_EQ(scrolls().back().verticalSteps, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(scrolls().back().horizontalSteps, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(scrolls().back().fixedPointHorizontal, std::numeric_limits<std::int64_t>::max());
}

// How much change makes a step is the accumulator's own rule; here: each step is one chord.
TEST_F(InjectorTest, PinchStartsOneZoomChordPerStepAndCarriesTheRest) {
    struct Case {
        double delta;
        std::uint16_t key;
        std::size_t chords;
    };
    // The 0.1 case has to stay last: its injector is the one left after the loop, and its carried
    // change is what the 0.02 below builds on.
    const Case cases[] = {{0.25, 24, 2}, {-0.25, 27, 2}, {0.1, 24, 0}};
    for (const auto& c : cases) {
        rebuild();
        events.clear();
        injector->handlePinch(c.delta);
        // A chord has one timer pending at a time, so this count equals the number of chords
        // started.
        EXPECT_EQ(clock.pendingTimers(), c.chords) << c.delta;  // each chord's next step
        clock.advance(100ms);
        int presses = 0;
        for (const auto& key : keys()) presses += key.isDown && key.macKeyCode == c.key;
        EXPECT_EQ(presses, c.chords > 0 ? 1 : 0) << c.delta;  // overlapping chords share one press
        EXPECT_TRUE(events.keysDown().empty());
    }
    // The carried change counts toward the next pinch: 0.1 + 0.02 makes a step.
    injector->handlePinch(0.02);
    EXPECT_EQ(clock.pendingTimers(), 1u);
}

TEST_F(InjectorTest, PinchAChordAtATime) {
    injector->handlePinch(0.12);
    clock.advance(100ms);
    injector->handlePinch(-0.12);
    clock.advance(100ms);
    EXPECT_EQ(keys(), (std::vector<platform::KeyStroke>{modifierDown(55, kCommand), down(24, kCommand),
                                                        up(24, kCommand), modifierUp(55, 0), modifierDown(55, kCommand),
                                                        down(27, kCommand), up(27, kCommand), modifierUp(55, 0)}));
}

TEST_F(InjectorTest, PinchIsIgnoredWhenOffAndBoundedWhenHuge) {
    ControlSettings settings;
    settings.pinchToZoomEnabled = false;
    rebuild(settings);
    injector->handlePinch(5);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    settings.pinchToZoomEnabled = true;
    // The settings are swapped on the same injector, since a new one would start without any
    // carried change and so hide a pinch that was kept while the setting was off.
    injector->setSettings(settings);
    injector->handlePinch(0.1);
    EXPECT_EQ(clock.pendingTimers(), 0u) << "nothing was kept while it was off";

    rebuild();
    injector->handlePinch(1e12);
    EXPECT_EQ(clock.pendingTimers(), static_cast<std::size_t>(PinchAccumulator::kMaxStepsPerPinch));
    clock.advance(100ms);
    EXPECT_TRUE(events.keysDown().empty());
    // A zero pinch adds no change, so a chord started here could come just from excess left over
    // by the capped call.
    injector->handlePinch(0);
    EXPECT_EQ(clock.pendingTimers(), 0u) << "less than a step was kept";
}

}  // namespace
}  // namespace ravu::testing
