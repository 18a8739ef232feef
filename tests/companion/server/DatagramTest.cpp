#include <gtest/gtest.h>

#include "testing/companion/server/DatagramClient.h"
#include "testing/companion/server/ServerTestFixture.h"

namespace ravu {
namespace {

using namespace std::chrono_literals;
using testing::DatagramClient;
using testing::ServerFixture;
using testing::spinUntil;

std::size_t moves(const ServerFixture& f) { return f.events.eventsOf<platform::MouseEvent>().size(); }

TEST(ServerDatagrams, APingIsAnsweredFromTheInputPortWithASealedPongOverBothFamilies) {
    ServerFixture f;
    RavuServer& server = f.started();
    for (const int family : {AF_INET, AF_INET6}) {
        SCOPED_TRACE(family == AF_INET ? "IPv4" : "IPv6");
        DatagramClient client(server.udpPort(), f.secret(), family);
        client.send(RavuDatagram::ping(123456789));
        std::uint16_t from = 0;
        const auto pong = client.reply(&from);
        ASSERT_TRUE(pong);
        EXPECT_EQ(*pong, RavuDatagram::pong(123456789));
        EXPECT_EQ(from, server.udpPort());
    }
}

TEST(ServerDatagrams, BadDatagramsAreDroppedAndTheFlowGoesOn) {
    ServerFixture f;
    RavuServer& server = f.started();
    DatagramClient client(server.udpPort(), f.secret());
    const RavuCipher stranger(RavuCipher::generateSecret());
    client.sendRaw({});                                                       // empty
    client.sendRaw(Bytes(5, 0x41));                                           // too short to open
    client.sendRaw(stranger.seal(RavuDatagram::pointerMove(1, 1).encode()));  // another key
    Bytes altered = client.sealed(RavuDatagram::pointerMove(1, 1));
    altered.back() ^= 1;
    client.sendRaw(altered);
    client.sendRaw(RavuCipher(f.secret()).seal(Bytes{0x7F, 1, 2}));  // opens, not a datagram
    client.send(RavuDatagram::pointerMove(5, 0));
    ASSERT_TRUE(spinUntil([&] { return moves(f) == 1; }));
    testing::spinFor(50ms);
    EXPECT_EQ(moves(f), 1u);
    EXPECT_TRUE(testing::recordedEventNames(f.telemetry).size() <= 2) << "nothing recorded for datagrams";
}

TEST(ServerDatagrams, AReplayedDatagramIsDropped) {
    ServerFixture f;
    RavuServer& server = f.started();
    DatagramClient client(server.udpPort(), f.secret());
    const Bytes move = client.sealed(RavuDatagram::pointerMove(5, 0));
    client.sendRaw(move);
    client.sendRaw(move);
    client.send(RavuDatagram::pointerMove(0, 5));
    ASSERT_TRUE(spinUntil([&] { return moves(f) == 2; }));
    testing::spinFor(50ms);
    EXPECT_EQ(moves(f), 2u);
}

TEST(ServerDatagrams, APingInsideAControlMessageIsNotAnswered) {
    ServerFixture f;
    f.started();
    auto& client = f.connect();
    client.send(msg::Datagram{RavuDatagram::ping(7).encode()});
    EXPECT_TRUE(client.staysQuiet());
}

TEST(ServerDatagrams, AStoppedServerInjectsNothing) {
    ServerFixture f;
    RavuServer& server = f.started();
    DatagramClient client(server.udpPort(), f.secret());
    client.send(RavuDatagram::pointerMove(5, 0));
    ASSERT_TRUE(spinUntil([&] { return moves(f) == 1; }));
    server.stop();
    client.send(RavuDatagram::pointerMove(5, 0));
    client.send(RavuDatagram::ping(1));
    EXPECT_FALSE(client.reply(nullptr, 200ms));
    EXPECT_EQ(moves(f), 1u);
}

}  // namespace
}  // namespace ravu
