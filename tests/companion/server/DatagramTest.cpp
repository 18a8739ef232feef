#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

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

// Sends datagrams without the key as fast as it can until it is destroyed: of every length up to
// 4,000 bytes, and half of them as long as a sealed datagram, so that some are opened.
class Flood {
public:
    Flood(std::uint16_t port, int senders) {
        for (int sender = 0; sender < senders; ++sender) {
            m_senders.emplace_back([this, port, sender] { send(port, static_cast<unsigned>(sender)); });
        }
    }
    ~Flood() {
        m_running = false;
        for (auto& sender : m_senders) sender.join();
    }

private:
    void send(std::uint16_t port, unsigned seed) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        std::mt19937 random(seed);
        Bytes junk(4000);
        for (auto& byte : junk) byte = static_cast<std::uint8_t>(random());
        for (std::uint32_t i = 0; m_running; ++i) {
            junk[i % junk.size()] = static_cast<std::uint8_t>(i);
            const std::size_t length = i % 2 == 0 ? 37 : 1 + random() % junk.size();
            ::send(fd, junk.data(), length, MSG_DONTWAIT);
        }
        ::close(fd);
    }

    std::atomic<bool> m_running{true};
    std::vector<std::thread> m_senders;
};

// The main thread stays free while datagrams without the key pour in faster than anyone could
// open them: a greeting is answered and pings still get their pongs.
TEST(ServerDatagrams, AFloodWithoutTheKeyLeavesGreetingsAndPingsAnswered) {
    ServerFixture f;
    RavuServer& server = f.started();
    const Flood flood(server.udpPort(), 2);
    auto& client = f.connect();
    client.send(msg::Hello{{Uuid::random(), "Phone", ClientPlatform::iPhone, 1, std::nullopt}});
    EXPECT_TRUE(client.nextOf<msg::Welcome>(10s));
    DatagramClient pinger(server.udpPort(), f.secret());
    bool answered = false;
    for (std::uint64_t ping = 0; ping < 200 && !answered; ++ping) {
        pinger.send(RavuDatagram::ping(ping));
        answered = pinger.reply(nullptr, 50ms).has_value();
    }
    EXPECT_TRUE(answered) << "some pings get past the flood into the socket";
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
