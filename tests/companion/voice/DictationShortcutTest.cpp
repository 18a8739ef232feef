#include <gtest/gtest.h>

#include <functional>

#include "companion/input/InputInjector.h"
#include "companion/input/KeyCodeMap.h"
#include "companion/voice/shortcut/DictationShortcut.h"
#include "testing/InjectorStandIns.h"
#include "testing/ManualInputClock.h"
#include "testing/platform/events/RecordingEventSink.h"

// The host's dictation key on the injector's recording backends.
namespace ravu::testing {
namespace {

using Stroke = std::pair<std::uint16_t, bool>;

struct ShortcutFixture {
    explicit ShortcutFixture(DictationShortcutBehavior behavior) {
        ControlSettings settings;
        settings.dictationMode = DictationEngineMode::macShortcut;
        settings.dictationShortcutKey = "F13";
        settings.dictationShortcutBehavior = behavior;
        injector.setSettings(settings);
    }
    std::vector<Stroke> strokes() const {
        std::vector<Stroke> seen;
        for (const auto& stroke : events.eventsOf<platform::KeyStroke>())
            seen.emplace_back(stroke.macKeyCode, stroke.isDown);
        return seen;
    }

    platform::RecordingEventSink events;
    ManualInputClock clock;
    InjectorStandIns standIns;
    InputInjector injector{ControlSettings{}, standIns.backendsWith(events, clock)};
    DictationShortcut shortcut{injector};
    const Uuid session = Uuid::random();
};

// Held, the key is the session's own: the session's other keys going up leave it down, and it
// goes up when the client stops talking (or the session ends), whatever the settings say by
// then. Toggled, it is tapped at the start and nothing happens at the end.
TEST(DictationShortcut, IsHeldUnderTheSessionsOwnOwnerOrTappedOnce) {
    const auto f13 = *KeyCodeMap::code("f13");
    const struct {
        const char* name;
        DictationShortcutBehavior behavior;
        std::function<void(ControlSettings&)> changeBeforeRelease;
    } cases[] = {
        {"held", DictationShortcutBehavior::hold, [](ControlSettings&) {}},
        {"held, another key since", DictationShortcutBehavior::hold,
         [](ControlSettings& s) { s.dictationShortcutKey = "F14"; }},
        {"held, toggled since", DictationShortcutBehavior::hold,
         [](ControlSettings& s) { s.dictationShortcutBehavior = DictationShortcutBehavior::toggle; }},
        {"toggled", DictationShortcutBehavior::toggle, [](ControlSettings&) {}},
        {"toggled, held since", DictationShortcutBehavior::toggle,
         [](ControlSettings& s) { s.dictationShortcutBehavior = DictationShortcutBehavior::hold; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutFixture f(c.behavior);
        f.shortcut.press(f.session);
        f.injector.releaseOwner(f.session.toString());  // the session's own keys, as "releaseAll" lets go
        EXPECT_EQ(f.strokes().size(), c.behavior == DictationShortcutBehavior::hold ? 1u : 2u);
        ControlSettings settings = f.injector.settings();
        c.changeBeforeRelease(settings);
        f.injector.setSettings(settings);
        f.shortcut.release(f.session);
        EXPECT_EQ(f.strokes(), (std::vector<Stroke>{{f13, true}, {f13, false}}));
    }
}

}  // namespace
}  // namespace ravu::testing
