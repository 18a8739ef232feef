#include <gtest/gtest.h>

#include "companion/input/KeyCodeMap.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "core/support/Base64.h"
#include "testing/companion/server/DatagramClient.h"
#include "testing/companion/server/ServerTestFixture.h"

// What stays held on the host, and whose end lets go of it: a drag, the session's keys and its
// dictation key, against the ends of other sessions and a client that comes back.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using testing::DatagramClient;
using testing::ServerFixture;
using testing::spinUntil;
using testing::TestClient;
using Stroke = std::pair<std::uint16_t, bool>;

std::uint16_t keyCode(std::string_view name) { return *KeyCodeMap::code(name); }

std::vector<Stroke> strokes(const ServerFixture& f) {
    std::vector<Stroke> seen;
    for (const auto& stroke : f.keyStrokes()) seen.emplace_back(stroke.macKeyCode, stroke.isDown);
    return seen;
}

// Modifier keys included.
bool isHeld(const ServerFixture& f, std::uint16_t code) {
    bool down = false;
    for (const auto& [stroke, isDown] : strokes(f)) {
        if (stroke == code) down = isDown;
    }
    return down;
}

ControlSettings shortcutSettings(const RavuServer& server) {
    ControlSettings settings = server.settings();
    settings.dictationMode = DictationEngineMode::macShortcut;
    settings.dictationShortcutKey = "F13";
    settings.dictationShortcutBehavior = DictationShortcutBehavior::hold;
    return settings;
}

void pressLeftByDatagram(ServerFixture& f) {
    DatagramClient(f.server->udpPort(), f.secret())
        .send(RavuDatagram::pointerButton(RavuDatagram::MouseButton::left, true));
}

void askToPair(TestClient& client, std::string name) {
    client.sendRaw(RavuPairingHandshake::encodeFrame(
        pairing::Request{{Uuid::random(), std::move(name), ClientPlatform::iPhone, base64Encode(Bytes(32, 7))}}));
}

// A drag started by a greeted session: by its own control message, or by an input datagram,
// which belongs to no session.
struct Drag {
    const char* name;
    std::function<void(ServerFixture&, TestClient&)> start;
};

const std::vector<Drag>& drags() {
    static const std::vector<Drag> cases = {
        {"pointerAbsolute leftDown",
         [](ServerFixture&, TestClient& user) {
             user.send(msg::PointerAbsolute{{0.5, 0.5, 0, AbsolutePointerAction::Action::leftDown}});
         }},
        {"pointerButton datagram", [](ServerFixture& f, TestClient&) { pressLeftByDatagram(f); }},
    };
    return cases;
}

// Another session's end, which returns once the server has closed that session.
struct Bystander {
    const char* name;
    std::function<void(ServerFixture&)> end;
};

const std::vector<Bystander>& bystanders() {
    static const std::vector<Bystander> cases = {
        {"a connection that closes without a frame",
         [](ServerFixture& f) {
             auto& stranger = f.connect();
             stranger.finishSending();
             ASSERT_TRUE(stranger.waitForClose());
         }},
        {"a silent connection timing out",
         [](ServerFixture& f) {
             auto& stranger = f.connectAccepted();
             f.clock.advance(30s);
             ASSERT_TRUE(stranger.waitForClose());
         }},
        {"an eviction by the unproven limit",
         [](ServerFixture& f) {
             auto& oldest = f.connect();
             f.connect();
             ASSERT_TRUE(oldest.waitForClose());
         }},
        {"a pairing request replaced by a newer one",
         [](ServerFixture& f) {
             auto& first = f.connect();
             askToPair(first, "First");
             ASSERT_TRUE(spinUntil([&] { return f.server->pendingPairRequest().has_value(); }));
             askToPair(f.connect(), "Second");
             ASSERT_TRUE(first.waitForClose());
         }},
        {"another client's disconnect",
         [](ServerFixture& f) {
             auto& other = f.connect();
             other.greet("Other Phone");
             other.finishSending();
             ASSERT_TRUE(other.waitForClose());
         }},
    };
    return cases;
}

TEST(ServerHeldInput, NoOtherSessionsEndLetsGoOfADrag) {
    for (const auto& drag : drags()) {
        for (const auto& bystander : bystanders()) {
            SCOPED_TRACE(std::string(drag.name) + ", " + bystander.name);
            ServerFixture f([](RavuServerOptions& options) { options.maxUnprovenSessions = 1; });
            f.started();
            auto& user = f.connect();
            user.greet("User's Phone");
            drag.start(f, user);
            ASSERT_TRUE(spinUntil([&] { return f.leftButtonDown(); }));

            bystander.end(f);
            EXPECT_TRUE(f.leftButtonDown());
        }
    }
}

// The datagrams' drag may be any client's: it ends once no session that proved the key is left
// (an unproven stranger counts for nothing), or when the server stops.
TEST(ServerHeldInput, ADatagramsDragEndsWithTheLastClientOrAStop) {
    for (const bool stops : {false, true}) {
        SCOPED_TRACE(stops ? "stop" : "last client leaves");
        ServerFixture f;
        RavuServer& server = f.started();
        auto& first = f.connect();
        first.greet("First");
        auto& second = f.connect();
        second.greet("Second");
        f.connectAccepted();  // unproven, and still open at the end
        pressLeftByDatagram(f);
        ASSERT_TRUE(spinUntil([&] { return f.leftButtonDown(); }));

        first.finishSending();
        ASSERT_TRUE(first.waitForClose());
        EXPECT_TRUE(f.leftButtonDown()) << "a client is left";
        if (stops) {
            server.stop();
        } else {
            second.finishSending();
            ASSERT_TRUE(second.waitForClose());
        }
        EXPECT_FALSE(f.leftButtonDown());
    }
}

// A client that greets again on a new connection (a phone back on the network, its old
// connection silent for good) ends its old session as a disconnect does. Another client's
// greeting ends nothing.
TEST(ServerHeldInput, AGreetingFromTheSameClientEndsItsOlderSessionAndWhatItHeld) {
    for (const bool sameClient : {true, false}) {
        SCOPED_TRACE(sameClient ? "the same client" : "another client");
        ServerFixture f;
        RavuServer& server = f.started();
        server.setSettings(shortcutSettings(server));
        const Uuid clientID = Uuid::random();
        auto& old = f.connect();
        old.greet("Phone", ClientPlatform::iPhone, clientID);
        old.send(msg::KeyEvent{{"shift", true, {}, false}});
        old.send(msg::VoiceStart{{Uuid::random(), 16000, false}});  // holds the dictation key
        old.send(msg::ScreenStart{{.maxWidth = 320, .fps = 10, .followCursorZoom = 1, .displayIndex = 0}});
        pressLeftByDatagram(f);
        ASSERT_TRUE(spinUntil([&] {
            return isHeld(f, keyCode("shift")) && isHeld(f, keyCode("f13")) && f.leftButtonDown() &&
                   f.screenCapture.liveCaptures() == 1;
        }));

        auto& back = f.connect();
        back.greet("Phone", ClientPlatform::iPhone, sameClient ? clientID : Uuid::random());
        back.send(msg::ReleaseAll{});
        back.send(msg::TypeText{"!"});  // marks the end of what came before
        ASSERT_TRUE(spinUntil([&] { return !f.events.eventsOf<platform::UnicodeText>().empty(); }));

        EXPECT_EQ(isHeld(f, keyCode("shift")), !sameClient);
        EXPECT_EQ(isHeld(f, keyCode("f13")), !sameClient);
        EXPECT_EQ(f.leftButtonDown(), !sameClient);
        EXPECT_EQ(server.connectedClients().size(), sameClient ? 1u : 2u);
        if (sameClient) {
            EXPECT_TRUE(old.waitForClose());
            EXPECT_TRUE(spinUntil([&] { return f.screenCapture.liveCaptures() == 0; }));
        } else {
            old.send(msg::KeyEvent{{"a", true, {}, false}});
            EXPECT_TRUE(spinUntil([&] { return isHeld(f, keyCode("a")); })) << "still served";
            EXPECT_EQ(f.screenCapture.liveCaptures(), 1);
        }
    }
}

// Held, the dictation key goes down under the settings of "voiceStart" and up at the end of
// talking whatever they say by then; Return goes only after the key is up.
TEST(ServerHeldInput, TheDictationKeyGoesUpWhateverChangedSinceItWentDown) {
    const auto f13 = keyCode("f13");
    const auto ret = keyCode("return");
    const struct {
        const char* name;
        std::function<void(ControlSettings&)> change;
        bool stillHotKeyMode;
    } changes[] = {
        {"another key", [](ControlSettings& s) { s.dictationShortcutKey = "F14"; }, true},
        {"toggle behaviour",
         [](ControlSettings& s) { s.dictationShortcutBehavior = DictationShortcutBehavior::toggle; }, true},
        {"another engine", [](ControlSettings& s) { s.dictationMode = DictationEngineMode::localWhisper; }, false},
    };
    const struct {
        const char* name;
        RavuControlMessage message;
        bool tapsReturn;
    } endings[] = {
        {"voiceEnd", msg::VoiceEnd{Uuid::random()}, false},
        {"voiceEndAndSend", msg::VoiceEndAndSend{Uuid::random()}, true},
        {"voiceCancel", msg::VoiceCancel{Uuid::random()}, false},
    };
    for (const auto& change : changes) {
        for (const auto& ending : endings) {
            SCOPED_TRACE(std::string(change.name) + ", " + ending.name);
            ServerFixture f;
            RavuServer& server = f.started();
            ControlSettings settings = shortcutSettings(server);
            server.setSettings(settings);
            auto& client = f.connect();
            client.send(msg::VoiceStart{{Uuid::random(), 16000, false}});
            ASSERT_TRUE(spinUntil([&] { return f.isDown(f13); }));

            change.change(settings);
            server.setSettings(settings);
            client.send(ending.message);
            client.send(msg::TypeText{"!"});
            ASSERT_TRUE(spinUntil([&] { return !f.events.eventsOf<platform::UnicodeText>().empty(); }));

            std::vector<Stroke> expected = {{f13, true}, {f13, false}};
            if (ending.tapsReturn && change.stillHotKeyMode) {
                expected.insert(expected.end(), {{ret, true}, {ret, false}});
            }
            EXPECT_EQ(strokes(f), expected);
        }
    }
}

}  // namespace
}  // namespace ravu
