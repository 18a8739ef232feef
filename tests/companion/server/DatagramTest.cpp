#include <gtest/gtest.h>

#include "testing/companion/server/ServerTestFixture.h"

namespace ravu {
namespace {

using namespace std::chrono_literals;
using testing::ServerFixture;
using testing::spinUntil;

// A UDP flow from one loopback port to the server's input port.
class DatagramClient {
public:
    // From the loopback address of `family` (AF_INET or AF_INET6).
    DatagramClient(std::uint16_t port, ByteView secret, int family = AF_INET) : m_cipher(secret) {
        m_fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (family == AF_INET6) {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(port);
            address.sin6_addr = in6addr_loopback;
            ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        } else {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~DatagramClient() { ::close(m_fd); }

    Bytes sealed(const RavuDatagram& datagram) const { return m_cipher.seal(datagram.encode()); }
    void sendRaw(const Bytes& bytes) { ::send(m_fd, bytes.data(), bytes.size(), 0); }
    void send(const RavuDatagram& datagram) { sendRaw(sealed(datagram)); }

    // The next reply, opened, and the port it came from.
    std::optional<RavuDatagram> reply(std::uint16_t* fromPort = nullptr, std::chrono::milliseconds timeout = 2000ms) {
        std::optional<RavuDatagram> received;
        spinUntil(
            [&] {
                std::uint8_t buffer[256];
                sockaddr_storage from{};
                socklen_t length = sizeof from;
                const ssize_t got =
                    ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
                if (got <= 0) return false;
                // Both families keep the port at the same place.
                if (fromPort) *fromPort = ntohs(reinterpret_cast<const sockaddr_in*>(&from)->sin_port);
                received = RavuDatagram::decode(m_cipher.open(ByteView(buffer, static_cast<std::size_t>(got))));
                return true;
            },
            timeout);
        return received;
    }

private:
    int m_fd;
    RavuCipher m_cipher;
};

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
