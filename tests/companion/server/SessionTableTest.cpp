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
                 }}) {}

    struct Session {
        Uuid id;
        TestClient& client;
    };
    Session open() {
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
