#include <gtest/gtest.h>

#include "testing/companion/server/ServerTestFixture.h"

namespace ravu {
namespace {

using testing::ServerFixture;

TEST(ServerGreeting, AnswersWelcomeDeckAndClipboardInThatOrderAndListsTheClient) {
    ServerFixture f;
    ASSERT_FALSE(writeFileAtomically(f.options.machineInfoFile, "PRETTY_HOSTNAME=\"Studio \\\"Desk\\\"\"\n"));
    f.access.set({.inputInjection = true, .screenCapture = false});
    f.permissions.refresh();
    f.standIns.clipboard.setContentKind(platform::ClipboardContentKind::text);
    RavuServer& server = f.started();
    auto& client = f.connect();

    client.send(msg::Hello{{Uuid::random(), "Ana's iPad", ClientPlatform::iPad, 99, std::nullopt}});
    const auto welcome = client.nextOf<msg::Welcome>();
    ASSERT_TRUE(welcome);
    const auto identity =
        decodeJsonText<PersistedHostIdentity>(*readWholeFile(f.options.supportFolder / "identity.json"));
    EXPECT_EQ(welcome->payload.hostID, identity.hostID);
    EXPECT_EQ(welcome->payload.hostName, "Studio \"Desk\"");
    EXPECT_EQ(welcome->payload.udpPort, server.udpPort());
    EXPECT_EQ(welcome->payload.settings, server.settings());
    EXPECT_FALSE(welcome->payload.whisperReady);
    EXPECT_EQ(welcome->payload.activeWhisperModel, "apple-neural-speech");
    EXPECT_TRUE(welcome->payload.accessibilityGranted);

    const auto deck = client.nextOf<msg::ShortcutDeckSnapshot>();
    ASSERT_TRUE(deck);
    EXPECT_EQ(deck->payload, ShortcutDeckSnapshot(0, {}));
    const auto clipboard = client.nextOf<msg::ClipboardStatus>();
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(clipboard->payload, (ClipboardStatusUpdate{true, ClipboardStatusUpdate::ContentKind::text, 1}));

    ASSERT_EQ(server.connectedClients().size(), 1u);
    EXPECT_EQ(server.connectedClients()[0].deviceName, "Ana's iPad");
    EXPECT_EQ(server.connectedClients()[0].platform, ClientPlatform::iPad);
    EXPECT_FALSE(server.connectedClients()[0].isUSB);
    EXPECT_EQ(server.statusMessage(), "Connected to Ana's iPad");
    EXPECT_EQ(testing::recordedEventNames(f.telemetry).back(), "mac_client_connected");
}

// A pretty name that an older tool wrote in Latin-1 reaches every client as the same name in
// UTF-8: the welcome and the pairing URI can be encoded again, so nobody waits for them in vain.
TEST(ServerGreeting, APrettyHostNameInLatin1IsReadAsTheSameNameInUtf8) {
    ServerFixture f;
    ASSERT_FALSE(writeFileAtomically(f.options.machineInfoFile, "PRETTY_HOSTNAME=\"Jos\xe9 PC\"\n"));
    RavuServer& server = f.started();
    EXPECT_EQ(RavuPairingPayload::fromURIString(server.pairingURI().toStdString()).hostName, "Jos\u00e9 PC");
    ASSERT_EQ(f.advertiser.entries().size(), 1u);
    EXPECT_EQ(f.advertiser.entries()[0].service.name, "Jos\u00e9 PC");
    auto& client = f.connect();
    client.send(msg::Hello{{Uuid::random(), "Phone", ClientPlatform::iPhone, 1, std::nullopt}});
    const auto welcome = client.nextOf<msg::Welcome>();
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->payload.hostName, "Jos\u00e9 PC");
}

TEST(ServerGreeting, ARepeatedHelloKeepsOneRecordAndAnswersAgain) {
    ServerFixture f;
    RavuServer& server = f.started();
    auto& client = f.connect();
    client.greet("Phone");
    const auto firstConnected = server.connectedClients().at(0).connectedAt;
    client.greet("Phone renamed");
    ASSERT_EQ(server.connectedClients().size(), 1u);
    EXPECT_EQ(server.connectedClients()[0].deviceName, "Phone renamed");
    EXPECT_GE(server.connectedClients()[0].connectedAt, firstConnected);
}

TEST(ServerGreeting, ShownNamesAreCappedAndCleanedWhileTheRecordKeepsTheOriginal) {
    ServerFixture f;
    RavuServer& server = f.started();
    auto& client = f.connect();
    const std::string sent = "Eve\u202E\n\x1b[31m" + std::string(100, 'x');
    client.greet(sent);
    ASSERT_EQ(server.connectedClients().size(), 1u);
    EXPECT_EQ(server.connectedClients()[0].deviceName, sent);
    const QString shown = server.connectedClients()[0].displayDeviceName();
    EXPECT_EQ(shown.size(), 64);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Eve[31mxxx")));
    EXPECT_EQ(server.statusMessage(), QStringLiteral("Connected to ") + shown);
}

TEST(ServerGreeting, TheModelNameFollowsTheDictationMode) {
    const struct {
        DictationEngineMode mode;
        const char* model;
        bool ready;
    } cases[] = {
        {DictationEngineMode::appleNeural, "apple-neural-speech", false},
        {DictationEngineMode::localWhisper, "openai_whisper-large-v3_turbo", false},
        {DictationEngineMode::macShortcut, "openai_whisper-large-v3_turbo", true},
    };
    for (const auto& c : cases) {
        ServerFixture f;
        RavuServer& server = f.started();
        ControlSettings settings = server.settings();
        settings.dictationMode = c.mode;
        server.setSettings(settings);
        auto& client = f.connect();
        client.send(msg::Hello{{Uuid::random(), "Phone", ClientPlatform::iPhone, 1, std::nullopt}});
        const auto welcome = client.nextOf<msg::Welcome>();
        ASSERT_TRUE(welcome);
        EXPECT_EQ(welcome->payload.activeWhisperModel, c.model);
        EXPECT_EQ(welcome->payload.whisperReady, c.ready);
    }
}

}  // namespace
}  // namespace ravu

namespace ravu {
namespace {

using platform::AccessRequest;
using testing::ServerFixture;

// Where the desktop asks its user for access (Wayland's dialog), the first frame that proves a
// client holds the key is what asks; a later frame of the same session asks nothing more.
TEST(ServerGreeting, AProvenClientMakesTheDesktopAskOnce) {
    ServerFixture f;
    f.started();
    auto& client = f.connect();
    EXPECT_TRUE(f.access.requests().empty());
    client.greet();
    client.send(msg::KeyEvent{{"a", true, {}, false}});
    auto& other = f.connect();
    other.greet();
    ASSERT_TRUE(testing::spinUntil([&] { return f.access.requests().size() == 2; }));
    EXPECT_EQ(f.access.requests(), (std::vector<AccessRequest>{AccessRequest::forClient, AccessRequest::forClient}));
}

// Greeted clients hear of a new answer at once; input sent while it is missing is answered with
// the permission once, until it changes again. A client that never greeted hears nothing.
TEST(ServerGreeting, ClientsAreToldWhenDeviceControlComesOrGoes) {
    ServerFixture f;
    f.started();
    auto& greeted = f.connect();
    greeted.greet();
    auto& silent = f.connect();
    silent.send(msg::KeyEvent{{"b", true, {}, false}});

    greeted.send(msg::KeyEvent{{"a", true, {}, false}});
    greeted.send(msg::TypeText{"hello"});
    auto refused = greeted.nextOf<msg::Welcome>();
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->payload.accessibilityGranted);
    EXPECT_TRUE(greeted.staysQuiet());

    f.access.set({.inputInjection = true, .screenCapture = true});
    f.permissions.refresh();
    auto granted = greeted.nextOf<msg::Welcome>();
    ASSERT_TRUE(granted);
    EXPECT_TRUE(granted->payload.accessibilityGranted);

    f.access.set({});  // the user stopped the sharing
    f.permissions.refresh();
    auto revoked = greeted.nextOf<msg::Welcome>();
    ASSERT_TRUE(revoked);
    EXPECT_FALSE(revoked->payload.accessibilityGranted);
    greeted.send(msg::KeyEvent{{"a", false, {}, false}});
    ASSERT_TRUE(greeted.nextOf<msg::Welcome>());
    EXPECT_TRUE(silent.staysQuiet());
}

}  // namespace
}  // namespace ravu
