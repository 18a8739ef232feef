#include <gtest/gtest.h>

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
// goes up when the client stops talking or the session ends. Toggled, it is tapped at the start
// and nothing happens at the end.
TEST(DictationShortcut, IsHeldUnderTheSessionsOwnOwnerOrTappedOnce) {
    const auto f13 = *KeyCodeMap::code("f13");
    const struct {
        const char* name;
        DictationShortcutBehavior behavior;
        bool endsWithSession;
    } cases[] = {
        {"held, released", DictationShortcutBehavior::hold, false},
        {"held, session ends", DictationShortcutBehavior::hold, true},
        {"toggled, released", DictationShortcutBehavior::toggle, false},
        {"toggled, session ends", DictationShortcutBehavior::toggle, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutFixture f(c.behavior);
        f.shortcut.press(f.session);
        f.injector.releaseOwner(f.session.toString());  // the session's own keys, as "releaseAll" lets go
        const std::size_t afterPress = f.strokes().size();
        EXPECT_EQ(afterPress, c.behavior == DictationShortcutBehavior::hold ? 1u : 2u);
        if (c.endsWithSession) {
            f.shortcut.endSession(f.session);
        } else {
            f.shortcut.release(f.session);
        }
        EXPECT_EQ(f.strokes(), (std::vector<Stroke>{{f13, true}, {f13, false}}));
    }
}

}  // namespace
}  // namespace ravu::testing
