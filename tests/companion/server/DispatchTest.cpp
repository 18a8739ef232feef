#include <gtest/gtest.h>

#include "companion/input/KeyCodeMap.h"
#include "testing/companion/server/ServerTestFixture.h"

namespace ravu {
namespace {

using namespace std::chrono_literals;
using platform::KeyStroke;
using platform::MouseEvent;
using platform::MouseEventType;
using testing::ServerFixture;
using testing::spinUntil;

std::uint16_t keyCode(std::string_view name) { return *KeyCodeMap::code(name); }

ControlSettings shortcutSettings(DictationShortcutBehavior behavior) {
    ControlSettings settings;
    settings.dictationMode = DictationEngineMode::macShortcut;
    settings.dictationShortcutKey = "F13";
    settings.dictationShortcutBehavior = behavior;
    return settings;
}

TEST(ServerDispatch, EveryInputCaseReachesTheHostAndWakesTheDisplay) {
    const struct {
        const char* name;
        RavuControlMessage message;
        std::function<bool(const platform::RecordingEventSink&)> reached;
        bool wakes;
    } cases[] = {
        {"keyEvent", msg::KeyEvent{{"a", true, {}, false}},
         [](const auto& events) {
             const auto keys = events.template eventsOf<KeyStroke>();
             return !keys.empty() && keys.back().macKeyCode == keyCode("a") && keys.back().isDown;
         },
         true},
        {"typeText", msg::TypeText{"hé"},
         [](const auto& events) { return !events.template eventsOf<platform::UnicodeText>().empty(); }, true},
        {"pointerAbsolute", msg::PointerAbsolute{{0.5, 0.5, 0, AbsolutePointerAction::Action::leftClick}},
         [](const auto& events) {
             const auto mouse = events.template eventsOf<MouseEvent>();
             return !mouse.empty() && mouse.back().type == MouseEventType::leftUp;
         },
         true},
        {"railAction", msg::RailAction{RailAction::escape},
         [](const auto& events) {
             const auto keys = events.template eventsOf<KeyStroke>();
             return !keys.empty() && keys.front().macKeyCode == keyCode("escape");
         },
         true},
        {"customChord", msg::CustomChord{{"c", {KeyModifier::command}}},
         [](const auto& events) { return !events.template eventsOf<KeyStroke>().empty(); }, true},
        {"datagram", msg::Datagram{RavuDatagram::pointerMove(3, 4).encode()},
         [](const auto& events) {
             const auto mouse = events.template eventsOf<MouseEvent>();
             return !mouse.empty() && mouse.back().type == MouseEventType::moved;
         },
         true},  // the injector wakes for pointer datagrams itself
        {"trackpadGesture", msg::TrackpadGesture{RavuTrackpadGestureAction::showDesktop}, nullptr,
         true},  // the injector wakes for gestures itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerFixture f;
        f.started();
        auto& client = f.connect();
        client.send(c.message);
        if (c.reached) {
            EXPECT_TRUE(spinUntil([&] { return c.reached(f.events); }));
        } else {
            EXPECT_TRUE(spinUntil([&] { return !f.standIns.workspace.requests().empty(); }));
        }
        EXPECT_EQ(f.standIns.userActivity.declarations() > 0, c.wakes);
    }
}

TEST(ServerDispatch, AClientThatNeverGreetsIsObeyedButNotListed) {
    ServerFixture f;
    RavuServer& server = f.started();
    auto& client = f.connect();
    client.send(msg::KeyEvent{{"b", true, {}, false}});
    ASSERT_TRUE(spinUntil([&] { return !f.keyStrokes().empty(); }));
    EXPECT_TRUE(server.connectedClients().empty());
    EXPECT_TRUE(client.staysQuiet());
}

TEST(ServerDispatch, ReleaseAllReleasesOnlyTheSessionsOwnKeys) {
    ServerFixture f;
    RavuServer& server = f.started();
    auto& first = f.connect();
    auto& second = f.connect();
    first.send(msg::KeyEvent{{"a", true, {}, false}});
    second.send(msg::KeyEvent{{"b", true, {}, false}});
    ASSERT_TRUE(spinUntil([&] { return f.isDown(keyCode("a")) && f.isDown(keyCode("b")); }));
    first.send(msg::ReleaseAll{});
    ASSERT_TRUE(spinUntil([&] { return !f.isDown(keyCode("a")); }));
    EXPECT_TRUE(f.isDown(keyCode("b")));
    (void)server;
}

TEST(ServerDispatch, SettingsAreAppliedSavedAndSentToEverySessionThatProvedTheKey) {
    ServerFixture f;
    RavuServer& server = f.started();
    auto& sender = f.connect();
    auto& other = f.connect();
    other.greet();
    auto& silent = f.connect();  // has sent nothing: hears nothing
    sender.greet();

    ControlSettings changed = server.settings();
    changed.pointerSpeed = 2.5;
    changed.matchMacTrackpadPrefs = false;
    changed.macPowerMode = PowerMode::systemDefault;
    sender.send(msg::UpdateSettings{changed});
    for (auto* client : {&sender, &other}) {
        const auto snapshot = client->nextOf<msg::SettingsSnapshot>();
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(snapshot->payload, changed);
    }
    EXPECT_TRUE(silent.staysQuiet());
    EXPECT_EQ(server.settings(), changed);
    EXPECT_EQ(server.injector().settings(), changed);
    EXPECT_FALSE(server.keepMacAwake());
    EXPECT_TRUE(spinUntil([&] { return ServerFiles(f.options.supportFolder).loadSettings() == changed; }))
        << "written on the disk thread";
}

TEST(ServerDispatch, TheDeckIsKeptWhenNewerAndRelayedToTheOthersOnly) {
    ServerFixture f;
    RavuServer& server = f.started();
    auto& sender = f.connect();
    auto& other = f.connect();
    sender.greet();
    other.greet();
    const auto tile = SyncedShortcutTile(Uuid::random(), "Copy", "doc", RailAction::copy, true, false);
    const ShortcutDeckSnapshot first(0, {tile});
    const ShortcutDeckSnapshot newer(6, {tile, tile});

    sender.send(msg::UpdateShortcutDeck{ShortcutDeckSnapshot(9, {})});  // no tiles: ignored
    sender.send(msg::UpdateShortcutDeck{first});                        // nothing stored: taken
    const auto relayed = other.nextOf<msg::ShortcutDeckSnapshot>();
    ASSERT_TRUE(relayed);
    EXPECT_EQ(relayed->payload, first);
    sender.send(msg::UpdateShortcutDeck{first});  // same revision: ignored
    sender.send(msg::UpdateShortcutDeck{newer});
    const auto relayedNewer = other.nextOf<msg::ShortcutDeckSnapshot>();
    ASSERT_TRUE(relayedNewer);
    EXPECT_EQ(relayedNewer->payload, newer);
    EXPECT_TRUE(sender.staysQuiet()) << "not echoed to the sender";
    EXPECT_TRUE(other.staysQuiet());
    f.clock.advance(RavuServer::kSaveInterval);  // the first deck was written at once, the newer waits for this
    EXPECT_TRUE(spinUntil([&] { return ServerFiles(f.options.supportFolder).loadShortcutDeck() == newer; }));
    (void)server;
}

TEST(ServerDispatch, TheDictationShortcutIsHeldOrTappedAndOpensNoStream) {
    const auto f13 = keyCode("f13");
    const auto ret = keyCode("return");
    const struct {
        DictationShortcutBehavior behavior;
        RavuControlMessage ending;
        std::vector<KeyStroke> expected;
    } cases[] = {
        {DictationShortcutBehavior::hold, msg::VoiceEnd{Uuid::random()}, {{f13, true}, {f13, false}}},
        {DictationShortcutBehavior::hold,
         msg::VoiceEndAndSend{Uuid::random()},
         {{f13, true}, {f13, false}, {ret, true}, {ret, false}}},
        {DictationShortcutBehavior::toggle, msg::VoiceEnd{Uuid::random()}, {{f13, true}, {f13, false}}},
        {DictationShortcutBehavior::toggle,
         msg::VoiceEndAndSend{Uuid::random()},
         {{f13, true}, {f13, false}, {ret, true}, {ret, false}}},
    };
    for (const auto& c : cases) {
        ServerFixture f;
        RavuServer& server = f.started();
        server.setSettings(shortcutSettings(c.behavior));
        auto& client = f.connect();
        client.send(msg::VoiceStart{{Uuid::random(), 16000, false}});
        client.send(msg::VoiceAudioChunk{Bytes(640, 0)});
        client.send(c.ending);
        client.send(msg::TypeText{"!"});  // marks the end of what came before
        ASSERT_TRUE(spinUntil([&] { return !f.events.eventsOf<platform::UnicodeText>().empty(); }));
        std::vector<KeyStroke> strokes;
        for (const auto& stroke : f.keyStrokes()) strokes.push_back({stroke.macKeyCode, stroke.isDown});
        EXPECT_EQ(strokes, c.expected);
        EXPECT_TRUE(client.staysQuiet(50ms)) << "no voice status in this mode";
    }
}

TEST(ServerDispatch, VoiceCancelDeletesNothingWhenNothingWasDictated) {
    ServerFixture f;
    f.started();
    auto& client = f.connect();
    client.send(msg::VoiceStart{{Uuid::random(), 16000, false}});
    const auto status = client.nextOf<msg::VoiceStatus>();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->payload.state, VoiceStatusUpdate::State::listening);
    client.send(msg::VoiceCancel{Uuid::random()});
    client.send(msg::TypeText{"!"});
    ASSERT_TRUE(spinUntil([&] { return !f.events.eventsOf<platform::UnicodeText>().empty(); }));
    EXPECT_TRUE(f.keyStrokes().empty()) << "no backward deletion";
}

TEST(ServerDispatch, ScreenStopFromAnotherSessionIsIgnoredAndOtherHostCasesDoNothing) {
    ServerFixture f;
    f.started();
    auto& client = f.connect();
    client.send(msg::ScreenStop{});
    client.send(msg::Welcome{});
    client.send(msg::ClipboardStatus{});
    client.send(msg::VoiceStatus{});
    client.send(msg::KeyEvent{{"a", true, {}, false}});
    ASSERT_TRUE(spinUntil([&] { return !f.keyStrokes().empty(); }));
    EXPECT_TRUE(client.staysQuiet(50ms));
}

}  // namespace
}  // namespace ravu
