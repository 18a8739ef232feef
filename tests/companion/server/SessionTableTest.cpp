#include <gtest/gtest.h>

#include "companion/server/NonceReplayGuard.h"
#include "companion/server/SessionTable.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "testing/LogCapture.h"
#include "testing/companion/network/ChannelTestSupport.h"
#include "testing/companion/server/ServerTestFixture.h"

// The session table on real loopback connections, its hooks recorded.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using testing::spinUntil;
using testing::TestClient;

struct TableFixture {
    explicit TableFixture(std::size_t maxUnproven = 32)
        : table({maxUnproven, 30s}, {[this]() -> const RavuCipher& { return cipher; }, replays, clock, telemetry},
                {[this](const RavuControlMessage& message, const Uuid& id, const SessionTable::Channel&) {
                     messages.emplace_back(id, message);
                 },
                 [this](const Bytes& body, const Uuid& id) { pairingFrames.emplace_back(id, body); },
                 [this](const Uuid& id, bool awaitedPairing) {
                     EXPECT_FALSE(table.channelOf(id)) << "gone from the table first";
                     ended.emplace_back(id, awaitedPairing);
                 },
                 {},
                 [this] { ++roomsOffered; }}) {}

    struct Session {
        Uuid id;
        TestClient& client;
    };
    // As the server opens one: after making room, whether or not there was any.
    Session open() {
        table.makeRoomForUnproven();
        const auto pair = test::loopbackTcpPair();
        const Uuid id = table.open(test::tcpChannelOver(pair.channelSide), "peer");
        return {id, *clients.emplace_back(std::make_unique<TestClient>(pair.peer, secret))};
    }
    // Sends a frame that opens and waits until the table has handed it on.
    void prove(const Session& session) {
        const std::size_t before = messages.size();
        session.client.send(msg::WakeDisplay{});
        ASSERT_TRUE(spinUntil([&] { return messages.size() == before + 1; }));
    }
    bool hasEnded(const Uuid& id) const {
        return std::any_of(ended.begin(), ended.end(), [&](const auto& entry) { return entry.first == id; });
    }

    testing::TemporaryFolder folder;
    PreferencesStore preferences{folder / "defaults.json"};
    RavuTelemetry telemetry{preferences, RavuTelemetry::Options{{folder / "telemetry"}, HostFacts{}}};
    testing::ManualInputClock clock;
    NonceReplayGuard replays;
    const Bytes secret = RavuCipher::generateSecret();
    const RavuCipher cipher{secret};
    std::vector<std::pair<Uuid, RavuControlMessage>> messages;
    std::vector<std::pair<Uuid, Bytes>> pairingFrames;
    std::vector<std::pair<Uuid, bool>> ended;
    int roomsOffered = 0;
    std::vector<std::unique_ptr<TestClient>> clients;
    SessionTable table;
};

TEST(SessionTable, AFrameThatOpensIsHandedOnWithItsSessionAndFromThenOnTheSessionHearsBroadcasts) {
    TableFixture f;
    const auto first = f.open();
    const auto second = f.open();
    f.table.broadcast(msg::WakeDisplay{});
    EXPECT_TRUE(first.client.staysQuiet()) << "unproven: nothing sealed reaches it";

    first.client.send(msg::KeyEvent{{"a", true, {}, false}});
    ASSERT_TRUE(spinUntil([&] { return f.messages.size() == 1; }));
    EXPECT_EQ(f.messages[0].first, first.id);
    EXPECT_TRUE(std::holds_alternative<msg::KeyEvent>(f.messages[0].second));
    f.prove(second);

    f.table.broadcast(msg::Welcome{});
    EXPECT_TRUE(first.client.nextOf<msg::Welcome>());
    EXPECT_TRUE(second.client.nextOf<msg::Welcome>());
    f.table.broadcastExcluding(first.id, msg::ScreenStop{});
    EXPECT_TRUE(second.client.nextOf<msg::ScreenStop>());
    EXPECT_TRUE(first.client.staysQuiet());

    // A message too large for one frame is skipped; the session goes on.
    f.table.send(*f.table.channelOf(first.id), msg::TypeText{std::string(5 * 1024 * 1024, 'x')});
    f.table.send(*f.table.channelOf(first.id), msg::Welcome{});
    EXPECT_TRUE(first.client.nextOf<msg::Welcome>());
    EXPECT_TRUE(f.ended.empty());
}

// A message with no frame never reaches its client, which may wait for it: the log says so, once
// for each case of message, whatever the number of sessions.
TEST(SessionTable, AMessageThatCannotBeSentIsLoggedOncePerCase) {
    TableFixture f;
    const auto session = f.open();
    f.prove(session);
    const test::LogCapture log("com.ravu.companion.Network");
    for (int i = 0; i < 3; ++i) f.table.broadcast(msg::TypeText{"Jos\xe9"});
    f.table.send(*f.table.channelOf(session.id), msg::Welcome{HostWelcome{Uuid(), "Jos\xe9", 1, {}, false, "", false}});
    f.table.broadcast(msg::TypeText{"fine"});
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].starts_with("Could not send \"typeText\" to a client: ")) << messages[0];
    EXPECT_TRUE(messages[1].starts_with("Could not send \"welcome\" to a client: ")) << messages[1];
    const auto text = session.client.nextOf<msg::TypeText>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->payload, "fine");
}

TEST(SessionTable, EverySessionEndsOnceWithItsChannelClosed) {
    TableFixture f;
    const auto ending = f.open();
    const auto other = f.open();
    f.table.end(ending.id, SessionTable::EndReason::stop);
    f.table.end(ending.id, SessionTable::EndReason::stop);
    EXPECT_TRUE(ending.client.waitForClose());
    EXPECT_EQ(f.ended, (std::vector<std::pair<Uuid, bool>>{{ending.id, false}}));

    other.client.close();
    ASSERT_TRUE(spinUntil([&] { return f.hasEnded(other.id); }));
    EXPECT_EQ(f.ended.size(), 2u);
    EXPECT_TRUE(f.table.isEmpty());
}

// The session whose pairing request waits proves nothing, yet neither gives way to newer
// connections nor times out, and hears nothing sealed; it ends when its client goes away.
TEST(SessionTable, ASessionAwaitingPairingIsExemptFromTheLimitsAndHearsNoBroadcast) {
    TableFixture f(1);
    const auto asking = f.open();
    const auto key = Curve25519PrivateKey::generate().publicKey();
    asking.client.sendRaw(RavuPairingHandshake::encodeFrame(
        pairing::Request{PairRequest::make(Uuid::random(), "Asking", ClientPlatform::iPhone, key.raw())}));
    ASSERT_TRUE(spinUntil([&] { return f.pairingFrames.size() == 1; }));
    EXPECT_EQ(f.pairingFrames[0].first, asking.id);
    f.table.awaitPairing(asking.id);
    EXPECT_EQ(f.table.awaitingPairing(), asking.id);

    const auto older = f.open();
    const auto newer = f.open();
    EXPECT_TRUE(older.client.waitForClose()) << "the one unproven place went to the newer connection";
    f.clock.advance(30s);
    EXPECT_TRUE(newer.client.waitForClose());
    f.table.broadcast(msg::Welcome{});
    EXPECT_TRUE(asking.client.staysQuiet());
    EXPECT_TRUE(f.table.channelOf(asking.id));

    asking.client.close();
    ASSERT_TRUE(spinUntil([&] { return f.hasEnded(asking.id); }));
    EXPECT_EQ(f.ended.back(), (std::pair<Uuid, bool>{asking.id, true}));
    EXPECT_FALSE(f.table.awaitingPairing());
}

// The first bytes of a frame, as a client whose frame is on its way has sent them. They wait in
// the socket, unread: the table looks there before it chooses.
void startFrame(TableFixture::Session session) { session.client.sendRaw({0, 0}); }

TEST(SessionTable, ASessionThatSentNothingGivesWayBeforeOneWhoseFirstFrameIsArriving) {
    TableFixture f(2);
    const auto arriving = f.open();
    startFrame(arriving);
    const auto silent = f.open();
    const auto newer = f.open();
    EXPECT_TRUE(silent.client.waitForClose());
    EXPECT_TRUE(f.table.channelOf(arriving.id));
    EXPECT_TRUE(f.table.channelOf(newer.id));
}

// A new connection waits while every unproven place is taken by a frame on its way, until one
// of them proves the key or has had its time.
TEST(SessionTable, WhileEveryUnprovenSessionIsReceivingItsFirstFrameThereIsNoRoomUntilOneIsDone) {
    TableFixture f(2);
    const auto first = f.open();
    const auto second = f.open();
    startFrame(first);
    const Bytes frame = second.client.frameOf(msg::WakeDisplay{});
    second.client.sendRaw(Bytes(frame.begin(), frame.begin() + 2));
    EXPECT_FALSE(f.table.makeRoomForUnproven());
    EXPECT_FALSE(f.table.makeRoomForUnproven());
    EXPECT_TRUE(f.ended.empty());

    second.client.sendRaw(Bytes(frame.begin() + 2, frame.end()));
    ASSERT_TRUE(spinUntil([&] { return f.roomsOffered == 1; })) << "its frame completed and opened";
    EXPECT_TRUE(f.table.makeRoomForUnproven());
    const auto third = f.open();
    startFrame(third);

    EXPECT_FALSE(f.table.makeRoomForUnproven());
    f.clock.advance(SessionTable::kFirstFrameGrace - 1ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.roomsOffered, 1);
    f.clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return f.roomsOffered == 2; })) << "the oldest frame has had its time";
    EXPECT_TRUE(f.table.makeRoomForUnproven());
    EXPECT_TRUE(first.client.waitForClose());
    EXPECT_TRUE(f.table.channelOf(third.id));
    EXPECT_TRUE(f.table.channelOf(second.id));
}

// A client's end is logged with its reason under the name it greeted with (its address when it
// never greeted); a connection that never proved the key only at the debug level.
TEST(SessionTable, EachEndIsLoggedWithItsReason) {
    TableFixture f(1);
    const test::LogCapture log("com.ravu.companion.Network");
    const auto named = f.open();
    f.prove(named);
    f.table.setShownName(named.id, "Test Phone");
    named.client.close();
    ASSERT_TRUE(spinUntil([&] { return f.hasEnded(named.id); }));
    const auto unnamed = f.open();
    f.prove(unnamed);
    f.table.end(unnamed.id, SessionTable::EndReason::stop);
    const auto first = f.open();
    const auto second = f.open();  // one unproven session may wait: the first gives way
    ASSERT_TRUE(f.hasEnded(first.id));
    f.clock.advance(30s);
    ASSERT_TRUE(f.hasEnded(second.id));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Client disconnected: Test Phone (peer closed)",
                                                        "Client disconnected: peer (stop)",
                                                        "Unproven connection from peer closed (replaced)",
                                                        "Unproven connection from peer closed (timeout)"}));
}

}  // namespace
}  // namespace ravu
