/*
 * Runs a whole RavuServer against test clients over TCP and USB, and checks how sessions start,
 * end and affect one another. A test starts the server through ServerFixture, sends sealed or
 * deliberately malformed frames, and waits with spinUntil until the effect shows in the recorded
 * input events, the replies, the status text, the log or the telemetry. The session time limit and
 * the once-a-second reporting follow the fixture's clock, which moves when a test advances it, so
 * those tests need no real waiting.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "companion/input/KeyCodeMap.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "testing/LogCapture.h"
#include "testing/companion/server/ServerTestFixture.h"

namespace ravu {
namespace {

using testing::ServerFixture;
using testing::spinUntil;
using testing::TestClient;

// Most significant byte first, as the frame's length prefix needs. For example 4 MiB + 1 is
// 0x00400001 and gives the bytes 00 40 00 01.
Bytes bigEndianLength(std::uint32_t length) {
    return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

// The ways a session ends, each driven by the test through its client or the server.
struct EndingCase {
    // Shown in the failure trace, and also compared by ABadFrameEndsOnlyItsOwnSession to leave out
    // "server stops"; rename that case in both places.
    const char* name;
    // Called while the client is connected and has greeted. It only sets the end in motion; the
    // caller waits for the effects.
    std::function<void(ServerFixture&, TestClient&)> end;
    // Whether this end must add exactly one mac_auth_frame_rejected event. Broken lengths and a
    // misplaced pairing frame end the session without one.
    bool recordsRejection;
};

// Built on first use and kept until the program ends, so the references that callers take while
// looping stay valid.
const std::vector<EndingCase>& endingCases() {
    static const std::vector<EndingCase> cases = {
        {"peer closes", [](ServerFixture&, TestClient& client) { client.close(); }, false},
        {"length 0", [](ServerFixture&, TestClient& client) { client.sendRaw(bigEndianLength(0)); }, false},
        {"length above 4 MiB",
         [](ServerFixture&, TestClient& client) { client.sendRaw(bigEndianLength(4 * 1024 * 1024 + 1)); }, false},
        {"body under another key",
         [](ServerFixture&, TestClient& client) {
             // The frame is well formed but sealed with a key the server does not hold, so it
             // fails at opening and not at its length.
             const RavuCipher stranger(RavuCipher::generateSecret());
             client.sendRaw(RavuFrameCodec::encode(msg::WakeDisplay{}, stranger));
         },
         true},
        {"opens but is no message",
         [](ServerFixture&, TestClient& client) {
             // Sealed with the client's own cipher, so it opens; the failure comes one step later,
             // when the JSON names no known message. It counts as a rejection all the same.
             client.sendRaw(RavuFrameCodec::sealFrame(asBytes(R"({"noSuchCase":{}})"), client.cipher()));
         },
         true},
        {"pairing frame that is no request",
         [](ServerFixture&, TestClient& client) {
             // A properly encoded pairing frame of a kind other than a request, which ends the
             // session.
             client.sendRaw(RavuPairingHandshake::encodeFrame(pairing::Rejected{"no"}));
         },
         false},
        {"server stops", [](ServerFixture& f, TestClient&) { f.server->stop(); }, false},
    };
    return cases;
}

// Counts the key-down events alone, so text typed once gives 1 even if its key-up is recorded as
// well.
std::size_t typedTexts(const ServerFixture& f) {
    const auto texts = f.events.eventsOf<platform::UnicodeText>();
    return static_cast<std::size_t>(
        std::count_if(texts.begin(), texts.end(), [](const auto& text) { return text.isDown; }));
}

TestClient& open(ServerFixture& f, bool overUSB) { return overUSB ? f.connectUSB(4) : f.connect(); }

// Makes one session hold a letter key, the dictation key and the left mouse button, then ends it.
// The client never sends a release, so whatever comes up again was released by the server.
void checkEveryEndReleases(const EndingCase& c, bool overUSB) {
    ServerFixture f;
    RavuServer& server = f.started();
    ControlSettings settings = server.settings();
    // In this mode starting dictation holds a key down, seen below as f13, which gives the session
    // a second kind of key to release.
    settings.dictationMode = DictationEngineMode::macShortcut;
    server.setSettings(settings);
    auto& client = open(f, overUSB);
    client.greet();
    client.send(msg::KeyEvent{{"a", true, {}, false}});
    client.send(msg::VoiceStart{{Uuid::random(), 16000, false}});  // holds the dictation key
    client.send(msg::PointerAbsolute{{0.5, 0.5, 0, AbsolutePointerAction::Action::leftDown}});
    // All three must be down before the session ends; otherwise the release checks below could
    // pass with nothing ever pressed.
    ASSERT_TRUE(spinUntil(
        [&] { return f.isDown(*KeyCodeMap::code("a")) && f.isDown(*KeyCodeMap::code("f13")) && f.leftButtonDown(); }));

    c.end(f, client);
    EXPECT_TRUE(spinUntil([&] { return !f.isDown(*KeyCodeMap::code("a")) && !f.isDown(*KeyCodeMap::code("f13")); }));
    // Checked without waiting: once the keys are up, the button must be up too.
    EXPECT_FALSE(f.leftButtonDown());
    EXPECT_TRUE(server.connectedClients().empty());
    EXPECT_TRUE(client.waitForClose()) << "the server closes its side";
    // The count is exact, so a rejection recorded twice fails just as a missing one does.
    const auto events = testing::recordedEventNames(f.telemetry);
    EXPECT_EQ(std::count(events.begin(), events.end(), "mac_auth_frame_rejected"), c.recordsRejection ? 1 : 0);
}

// Seven endings over two transports make 14 runs, each with a fixture of its own so that no held
// key or recorded event carries over.
TEST(ServerSessions, EveryEndReleasesTheSessionsKeysItsDictationKeyAndADragOverTCPAndUSB) {
    for (const bool overUSB : {false, true}) {
        for (const auto& c : endingCases()) {
            SCOPED_TRACE(std::string(c.name) + (overUSB ? " over USB" : " over TCP"));
            checkEveryEndReleases(c, overUSB);
        }
    }
}

TEST(ServerSessions, ABadFrameEndsOnlyItsOwnSession) {
    for (const auto& c : endingCases()) {
        // Stopping the server ends the bystander's session as well, so this case cannot apply
        // here.
        if (std::string_view(c.name) == "server stops") continue;
        SCOPED_TRACE(c.name);
        ServerFixture f;
        RavuServer& server = f.started();
        auto& bystander = f.connect();
        bystander.greet("Bystander");
        auto& client = f.connect();
        client.greet("Victim");
        c.end(f, client);
        ASSERT_TRUE(client.waitForClose());
        ASSERT_TRUE(spinUntil([&] { return server.connectedClients().size() == 1; }));
        EXPECT_EQ(server.connectedClients()[0].deviceName, "Bystander");
        // Being listed as connected is not enough; a key that arrives shows that the bystander's
        // session still works.
        bystander.send(msg::KeyEvent{{"a", true, {}, false}});
        EXPECT_TRUE(spinUntil([&] { return !f.keyStrokes().empty(); }));
    }
}

TEST(ServerSessions, TheReadyTextComesBackWhenTheLastGreetedClientLeaves) {
    ServerFixture f;
    RavuServer& server = f.started();
    auto& first = f.connect();
    auto& second = f.connect();
    first.greet("One");
    second.greet("Two");
    // The text names the client that greeted last, not the first one.
    EXPECT_EQ(server.statusMessage(), "Connected to Two");
    second.close();
    ASSERT_TRUE(spinUntil([&] { return server.connectedClients().size() == 1; }));
    EXPECT_EQ(server.statusMessage(), "Connected to Two") << "unchanged while a client remains";
    first.close();
    ASSERT_TRUE(spinUntil([&] { return server.connectedClients().empty(); }));
    EXPECT_EQ(server.statusMessage(), RavuServer::kReadyStatus);
}

TEST(ServerSessions, AReplayedFrameIsDroppedAndTheSessionGoesOn) {
    ServerFixture f;
    f.started();
    auto& client = f.connect();
    // Sealed once and kept, so that sending it again repeats the very same bytes. A second call of
    // send would seal the message afresh and be no replay.
    const Bytes frame = client.frameOf(msg::TypeText{"x"});
    client.sendRaw(frame);
    client.sendRaw(frame);
    // Serves as a marker. Frames of one connection are handled in order, so once this key is seen
    // both copies of the text have been dealt with and the count is final.
    client.send(msg::KeyEvent{{"a", true, {}, false}});
    ASSERT_TRUE(spinUntil([&] { return !f.keyStrokes().empty(); }));
    EXPECT_EQ(typedTexts(f), 1u);
    // For this connection the frame is the first it has sent, so dropping it shows that replays
    // are remembered across sessions and not for each one separately.
    auto& observer = f.connect();  // the same recorded frame on another connection
    observer.sendRaw(frame);
    observer.send(msg::KeyEvent{{"b", true, {}, false}});
    ASSERT_TRUE(spinUntil([&] { return f.isDown(*KeyCodeMap::code("b")); }));
    EXPECT_EQ(typedTexts(f), 1u);
}

TEST(ServerSessions, RejectedFramesAreReportedOncePerSecondPerPeerWithTheCountLeftOut) {
    ServerFixture f;
    // With analytics configured the properties reach the queue file, where the test reads them.
    f.telemetry.configure("test-key", "http://127.0.0.1:1");
    f.started();
    const RavuCipher stranger(RavuCipher::generateSecret());
    // Each call uses a new connection, since a rejected frame ends its session. They still count
    // as one peer, so reconnecting does not start a new reporting interval.
    const auto attack = [&] {
        auto& client = f.connect();
        client.sendRaw(RavuFrameCodec::encode(msg::WakeDisplay{}, stranger));
        ASSERT_TRUE(client.waitForClose());
    };
    // With the clock standing still, the first of the four is reported and the other three are
    // only counted. After one second the fifth is reported and carries that count: five
    // rejections, two events.
    for (int i = 0; i < 4; ++i) attack();
    f.clock.advance(std::chrono::seconds(1));
    attack();
    std::vector<RavuDiagnosticEntry> rejected;
    for (const auto& entry : testing::recordedEvents(f.telemetry)) {
        if (entry.event == "mac_auth_frame_rejected") rejected.push_back(entry);
    }
    ASSERT_EQ(rejected.size(), 2u);
    EXPECT_EQ(rejected[0].detail, "The operation couldn't be completed. (ravu.RavuProtocolError error 3.)");
    std::vector<std::int64_t> suppressed;
    for (const auto& event : testing::queuedEvents(f.telemetry, f.folder / "telemetry")) {
        if (event.event != "mac_auth_frame_rejected") continue;
        const auto found = event.properties.find("suppressed_count");
        // A report that held nothing back may lack the property; it is read as 0 here, so the two
        // reports give 0 and 3.
        suppressed.push_back(found == event.properties.end() ? 0 : std::get<std::int64_t>(found->second.value));
    }
    EXPECT_EQ(suppressed, (std::vector<std::int64_t>{0, 3}));
}

// The log tells a frame that did not open from one that opened and did not decode, and a peer
// that floods them gets one line a second, with the count of the others.
TEST(ServerSessions, RejectedFramesAreLoggedAsWhatTheyWereOncePerSecondPerPeer) {
    ServerFixture f;
    f.started();
    const test::LogCapture log("com.ravu.companion.Network");
    const RavuCipher stranger(RavuCipher::generateSecret());
    auto& undecodable = f.connect();
    // Sealed with the right key, so it opens, but an empty JSON array is no message.
    const Bytes notAMessage = undecodable.cipher().seal(Bytes{'[', ']'});
    // The length covers the sealed body alone, without the four bytes of the prefix itself.
    undecodable.sendRaw(
        testing::concatBytes(bigEndianLength(static_cast<std::uint32_t>(notAMessage.size())), notAMessage));
    ASSERT_TRUE(undecodable.waitForClose());
    // These fall within the same second as the undecodable frame, so they are counted and not
    // logged. The limit is shared by both kinds of rejection: the first line is about decoding,
    // and the "3 more" in the next are frames that did not open.
    for (int i = 0; i < 3; ++i) {
        auto& client = f.connect();
        client.sendRaw(RavuFrameCodec::encode(msg::WakeDisplay{}, stranger));
        ASSERT_TRUE(client.waitForClose());
    }
    f.clock.advance(std::chrono::seconds(1));
    auto& last = f.connect();
    last.sendRaw(RavuFrameCodec::encode(msg::WakeDisplay{}, stranger));
    ASSERT_TRUE(last.waitForClose());

    // Session IDs differ from run to run; replacing them with S lets the lines be compared whole.
    const std::regex sessionID("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::vector<std::string> rejections;
    for (const auto& line : log.messages()) {
        if (line.starts_with("Rejected")) rejections.push_back(std::regex_replace(line, sessionID, "S"));
    }
    EXPECT_EQ(rejections, (std::vector<std::string>{
                              "Rejected a control frame that opened but did not decode from session S",
                              "Rejected unauthenticated control frame from session S (and 3 more from this peer "
                              "since the last report)"}));
}

// Connections that end before they prove anything leave no warning from the socket layer, however
// many there are.
TEST(ServerSessions, ConnectionsEndedBeforeProofLeaveNoSocketWarnings) {
    ServerFixture f([](RavuServerOptions& options) { options.maxUnprovenSessions = 2; });
    f.started();
    // Qt files messages logged without a category under "default", so warnings of that sort from
    // its own classes are caught here.
    const test::LogCapture log("default");
    std::vector<TestClient*> clients;
    for (int i = 0; i < 6; ++i) clients.push_back(&f.connect());
    // Two places for six connections: the first four, at indexes 0 to 3, have to give way to later
    // ones.
    for (std::size_t i = 0; i + 2 < clients.size(); ++i) ASSERT_TRUE(clients[i]->waitForClose());
    // The last two still hold their places and go when their time runs out, so both ways of ending
    // unproven are covered.
    f.clock.advance(std::chrono::seconds(30));
    for (auto* client : clients) ASSERT_TRUE(client->waitForClose());
    QCoreApplication::processEvents();  // the channels' last settles, posted before they closed
    EXPECT_EQ(log.messages(), std::vector<std::string>{});
}

// With two places, oldest and proven fill them until proven shows that it has the key and frees
// its own. Then middle fits in, and newest pushes out oldest. The clock ends the two that remain.
TEST(ServerSessions, UnprovenConnectionsAreLimitedInNumberAndTime) {
    ServerFixture f([](RavuServerOptions& options) { options.maxUnprovenSessions = 2; });
    f.started();
    auto& oldest = f.connect();
    auto& proven = f.connect();
    proven.send(msg::WakeDisplay{});
    // The proof must have been handled before more connections arrive, or proven would still count
    // as unproven and could itself be pushed out.
    ASSERT_TRUE(spinUntil([&] { return f.standIns.userActivity.declarations() > 0; }));
    auto& middle = f.connect();
    auto& newest = f.connect();
    EXPECT_TRUE(oldest.waitForClose()) << "the oldest unproven one gives way";
    f.clock.advance(std::chrono::seconds(30));
    EXPECT_TRUE(middle.waitForClose());
    EXPECT_TRUE(newest.waitForClose());
    // Sent after the 30 seconds have passed, so it shows that the time limit no longer applies to
    // a session once it has proven the key.
    proven.send(msg::KeyEvent{{"a", true, {}, false}});
    EXPECT_TRUE(spinUntil([&] { return !f.keyStrokes().empty(); })) << "a session that proved the key stays";
}

// Every call makes a new random ID, so the greetings come from distinct devices and none looks
// like a reconnection of another.
msg::Hello helloFrom(const std::string& deviceName) {
    return msg::Hello{{Uuid::random(), deviceName, ClientPlatform::iPhone, 1, std::nullopt}};
}

// Clients that connect together, more than may wait unproven at once, all get in: their first
// frames are arriving, so the later connections wait for the earlier ones instead of ending them.
TEST(ServerSessions, ABurstOfClientsLargerThanTheUnprovenLimitIsServedInFull) {
    ServerFixture f([](RavuServerOptions& options) { options.maxUnprovenSessions = 2; });
    RavuServer& server = f.started();
    std::vector<TestClient*> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(&f.connect());
        // The greeting goes out at once and its reply is read only after the loop, so several
        // first frames can be on their way together.
        clients.back()->send(helloFrom("Phone " + std::to_string(i)));
    }
    for (auto* client : clients) EXPECT_TRUE(client->nextOf<msg::Welcome>());
    EXPECT_EQ(server.connectedClients().size(), 6u);
}

// Connections that send nothing give way, oldest first; the client greeting among them stays,
// though it came first.
TEST(ServerSessions, ConnectionsThatSendNothingGiveWayToAClientThatGreets) {
    ServerFixture f([](RavuServerOptions& options) { options.maxUnprovenSessions = 2; });
    f.started();
    auto& greeting = f.connect();
    greeting.send(helloFrom("Phone"));
    std::vector<TestClient*> silent;
    for (int i = 0; i < 6; ++i) silent.push_back(&f.connect());
    EXPECT_TRUE(greeting.nextOf<msg::Welcome>());
    // Only the first four silent connections must go. The last two may stay, as the greeting
    // client gives up its unproven place once its frame has opened.
    for (std::size_t i = 0; i + 2 < silent.size(); ++i) EXPECT_TRUE(silent[i]->waitForClose()) << i;
}

TEST(ServerSessions, StopClosesTheListenersAndEverySession) {
    ServerFixture f;
    RavuServer& server = f.started();
    // Read while the server is running, because the probe below needs the number after the stop.
    const auto tcpPort = server.tcpPort();
    auto& client = f.connect();
    client.greet();
    EXPECT_EQ(f.advertiser.liveCount(), 1u);
    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_TRUE(client.waitForClose());
    EXPECT_EQ(f.advertiser.liveCount(), 0u);
    // A plain socket tries the old port, so the check rests on the listener being gone and not on
    // what the server says of itself.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(tcpPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(probe);
}

TEST(ServerSessions, StartingAgainDropsEverySessionAndListensAfresh) {
    ServerFixture f;
    RavuServer& server = f.started();
    auto& client = f.connect();
    client.greet();
    // Called with no stop before it: starting has to clear away the running state by itself.
    server.start();
    EXPECT_TRUE(server.isRunning());
    EXPECT_TRUE(client.waitForClose());
    EXPECT_TRUE(server.connectedClients().empty());
    auto& again = f.connect();
    again.greet();
    EXPECT_EQ(server.connectedClients().size(), 1u);
}

TEST(ServerSessions, AListenerThatCannotBindKeepsItsFailureAndTheServerDoesNotClaimToRun) {
    // This server lives until the end of the test, so its port stays taken while the second one
    // tries to bind it.
    ServerFixture first;
    RavuServer& holder = first.started();
    ServerFixture f([&](RavuServerOptions& options) { options.tcpPort = holder.tcpPort(); });
    RavuServer& server = f.started();
    EXPECT_FALSE(server.isRunning());
    EXPECT_TRUE(server.statusMessage().startsWith(QStringLiteral("Failed to bind TCP port: ")));
    // Counts every advertisement ever made, not just the live ones, so even one that was published
    // and withdrawn at once would fail.
    EXPECT_EQ(f.advertiser.entries().size(), 0u);
}

TEST(ServerSessions, AnUnreadableIdentityKeepsTheServerFromListening) {
    ServerFixture f;
    // A folder under the file's name makes the read fail, even for root. It has to be there before
    // started(), as the identity is needed when the server starts.
    std::filesystem::create_directories(f.options.supportFolder / "identity.json");
    RavuServer& server = f.started();
    EXPECT_FALSE(server.isRunning());
    EXPECT_TRUE(server.statusMessage().startsWith(QStringLiteral("Cannot read identity.json")));
    // Without a readable identity there is nothing to pair with, so no URI may be offered.
    EXPECT_TRUE(server.pairingURI().isEmpty());
    EXPECT_EQ(f.advertiser.entries().size(), 0u);
}

TEST(ServerSessions, TheAdvertisementCarriesTheHostIDAndThePort) {
    ServerFixture f;
    RavuServer& server = f.started();
    ASSERT_EQ(f.advertiser.entries().size(), 1u);
    const auto& service = f.advertiser.entries()[0].service;
    EXPECT_EQ(service.type, "_ravu._tcp");
    EXPECT_EQ(service.port, server.tcpPort());
    // The host ID is read back from disk, so the advertised one is shown to be the one that a
    // later start will load.
    const auto identity =
        decodeJsonText<PersistedHostIdentity>(*readWholeFile(f.options.supportFolder / "identity.json"));
    // Compares the whole map, so an additional TXT entry fails the test too.
    EXPECT_EQ(service.txt, (std::map<std::string, std::string>{{"hostID", identity.hostID.toString()}}));
}

// The views read where the advertisement stands; states from the advertiser's own thread, and
// late ones from an advertisement that a restart replaced, are sorted out on the main thread.
TEST(ServerSessions, TheAdvertisementStateFollowsTheAdvertiserAndIgnoresAReplacedOne) {
    using State = platform::AdvertisementState;
    ServerFixture f;
    RavuServer& server = f.started();
    const auto stateIs = [&](const char* state) { return server.advertisementState() == QLatin1String(state); };
    EXPECT_TRUE(stateIs("starting")) << "nothing heard yet";
    // Joining ends the thread but does not mean that the state has reached the main thread, hence
    // the wait that follows.
    std::thread([&] { f.advertiser.entries()[0].onStatus({State::advertised, {}}); }).join();
    EXPECT_TRUE(spinUntil([&] { return stateIs("advertised"); }));
    f.advertiser.entries()[0].onStatus({State::daemonNotRunning, {}});
    EXPECT_TRUE(spinUntil([&] { return stateIs("daemonNotRunning"); }));

    server.start();
    // Sent ahead of the new one's state. If it were accepted, "failed" or its detail "late" could
    // show up in the checks below.
    f.advertiser.entries()[0].onStatus({State::failed, "late"});  // the replaced one, late
    f.advertiser.entries()[1].onStatus({State::advertised, {}});
    EXPECT_TRUE(spinUntil([&] { return stateIs("advertised"); }));
    // Gives a stray late state time to arrive; the wait above ends as soon as the expected one is
    // seen.
    testing::spinFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(stateIs("advertised"));
    EXPECT_TRUE(server.advertisementProblem().isEmpty());
}

}  // namespace
}  // namespace ravu
