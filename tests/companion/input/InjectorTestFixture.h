#pragma once

// One injector on recording backends and a manual clock, with readable failure output for the
// recorded events.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "companion/input/InputInjector.h"
#include "testing/InjectorStandIns.h"
#include "testing/ManualInputClock.h"
#include "testing/TemporaryFolder.h"
#include "testing/platform/events/RecordingEventSink.h"

namespace ravu::platform {

inline void PrintTo(const KeyStroke& k, std::ostream* os) {
    *os << "Key{" << k.macKeyCode << (k.isDown ? " down" : " up") << " flags=0x" << std::hex << k.flags << std::dec
        << (k.flagsChanged ? " flagsChanged" : "") << (k.autorepeat ? " repeat" : "") << "}";
}
inline void PrintTo(const UnicodeText& t, std::ostream* os) {
    *os << "Text{" << t.text.size() << " units" << (t.isDown ? " down" : " up") << "}";
}
inline void PrintTo(const MouseEvent& m, std::ostream* os) {
    *os << "Mouse{type=" << static_cast<int>(m.type) << " at " << m.location.x << "," << m.location.y
        << " button=" << static_cast<int>(m.button) << " state=" << m.clickState;
    if (m.delta) *os << " delta=" << m.delta->dx << "," << m.delta->dy;
    if (m.flags) *os << " flags=0x" << std::hex << *m.flags << std::dec;
    *os << "}";
}
inline void PrintTo(const ScrollWheel& s, std::ostream* os) {
    *os << "Scroll{v=" << s.verticalSteps << " h=" << s.horizontalSteps << " fixed=" << s.fixedPointVertical << ","
        << s.fixedPointHorizontal << " phase=" << static_cast<int>(s.phase)
        << " momentum=" << static_cast<int>(s.momentumPhase) << " flags=0x" << std::hex << s.flags << std::dec << "}";
}

}  // namespace ravu::platform

namespace ravu::testing {

inline constexpr std::uint64_t kCommand = platform::EventFlags::kCommand;
inline constexpr std::uint64_t kShift = platform::EventFlags::kShift;
inline constexpr std::uint64_t kOption = platform::EventFlags::kOption;
inline constexpr std::uint64_t kControl = platform::EventFlags::kControl;

inline platform::KeyStroke down(std::uint16_t code, std::uint64_t flags = 0) {
    return {code, true, flags, false, false};
}
inline platform::KeyStroke up(std::uint16_t code, std::uint64_t flags = 0) {
    return {code, false, flags, false, false};
}
inline platform::KeyStroke modifierDown(std::uint16_t code, std::uint64_t flags) {
    return {code, true, flags, true, false};
}
inline platform::KeyStroke modifierUp(std::uint16_t code, std::uint64_t flags) {
    return {code, false, flags, true, false};
}

class InjectorTest : public ::testing::Test, protected InjectorStandIns {
protected:
    InjectorTest() { rebuild(); }

    // A fresh injector; `dryRun` sets "RAVU_DRY_RUN" to "1" while it is made.
    void rebuild(ControlSettings settings = {}, bool dryRun = false) {
        ScopedEnvironment environment("RAVU_DRY_RUN", dryRun ? std::optional<std::string>("1") : std::nullopt);
        injector = std::make_unique<InputInjector>(std::move(settings), backends());
    }

    // A fresh injector with the default settings as `change` leaves them.
    template <class Change>
    void rebuildWith(Change change) {
        ControlSettings settings;
        change(settings);
        rebuild(std::move(settings));
    }

    // Local momentum under way: a phased scroll released at `vy` points per second; the gesture's
    // own events are cleared.
    void startMomentum(double vy) {
        injector->scroll(0, 0, RavuDatagram::ScrollPhase::began);
        injector->scroll(0, vy, RavuDatagram::ScrollPhase::ended);
        events.clear();
    }

    InputInjector::Backends backends() { return backendsWith(events, clock); }
    std::vector<platform::KeyStroke> keys() const { return events.eventsOf<platform::KeyStroke>(); }
    std::vector<platform::MouseEvent> mice() const { return events.eventsOf<platform::MouseEvent>(); }
    std::vector<platform::ScrollWheel> scrolls() const { return events.eventsOf<platform::ScrollWheel>(); }
    KeyEvent keyEvent(std::string name, bool isDown, std::vector<KeyModifier> modifiers = {}, bool isRepeat = false) {
        return KeyEvent{std::move(name), isDown, std::move(modifiers), isRepeat};
    }

    platform::RecordingEventSink events;
    ManualInputClock clock;
    std::unique_ptr<InputInjector> injector;
};

}  // namespace ravu::testing
