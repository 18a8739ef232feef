/*
 * Checks what is particular to the TCP channel, which works over a QTcpSocket: the socket's own
 * watchers hear of the end from either side, an accepted socket outlives its server, and
 * read-ahead stays within a limit. The test plays the peer through a plain descriptor, while
 * receive results come back through a mailbox.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <thread>

#include "testing/companion/network/ChannelTestSupport.h"

namespace ravu::test {
namespace {

class TCPSocketChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ConnectedPair pair = loopbackTcpPair();
        m_peer = pair.peer;
        // The channel takes over its end of the pair; the fixture closes just the peer's.
        m_channel = tcpChannelOver(pair.channelSide);
    }
    void TearDown() override {
        m_channel.reset();
        ::close(m_peer);
    }

    int m_peer = -1;
    std::shared_ptr<TCPSocketChannel> m_channel;
};

TEST_F(TCPSocketChannelTest, CancelTellsTheSocketsWatchers) {
    int disconnects = 0;
    QObject::connect(m_channel->socket(), &QAbstractSocket::disconnected, m_channel->socket(),
                     [&disconnects] { ++disconnects; });
    m_channel->cancel();
    m_channel->cancel();
    EXPECT_TRUE(waitUntil([&] { return disconnects > 0; }));
    EXPECT_EQ(disconnects, 1);
}

TEST_F(TCPSocketChannelTest, PeerClosingTellsTheSocketsWatchers) {
    bool disconnected = false;
    QObject::connect(m_channel->socket(), &QAbstractSocket::disconnected, m_channel->socket(),
                     [&disconnected] { disconnected = true; });
    ::shutdown(m_peer, SHUT_RDWR);
    EXPECT_TRUE(waitUntil([&] { return disconnected; }));
}

// The server's accept path: the socket starts as a child of the listening server, which may go
// away before the session does.
TEST(TCPSocketChannelAccept, ChannelKeepsAnAcceptedSocketAfterItsServerIsGone) {
    auto server = std::make_unique<QTcpServer>();
    ASSERT_TRUE(server->listen(QHostAddress::LocalHost));
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // listen() was given no port, so the system chose one and the client has to ask for it.
    address.sin_port = htons(server->serverPort());
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // connect() succeeds as soon as the kernel has queued the connection; the server offers it
    // only after Qt has accepted it.
    ASSERT_TRUE(waitUntil([&] { return server->hasPendingConnections(); }));
    const auto channel = TCPSocketChannel::create(std::unique_ptr<QTcpSocket>(server->nextPendingConnection()));
    // A QObject deletes its children, so the socket survives this only if it no longer belongs to
    // the server.
    server.reset();

    const auto box = std::make_shared<Mailbox<ReceiveOutcome>>();
    channel->receiveExact(2, [box](ReceiveOutcome outcome) { box->push(std::move(outcome)); });
    ASSERT_TRUE(writeAllTo(client, {'h', 'i'}));
    EXPECT_EQ(box->next(), ReceiveOutcome(Bytes{'h', 'i'}));
    ::close(client);
}

// The peer can push no more than one largest frame ahead of the reader into our memory; the rest
// waits in the kernel and arrives intact once the reader catches up.
TEST_F(TCPSocketChannelTest, ReadAheadIsCappedAtOneLargestFrame) {
    constexpr std::size_t kFlood = 24 * 1024 * 1024;
    const Bytes flood = patternBytes(kFlood, 3);
    // Writing needs its own thread: it blocks once the buffers are full, until the loop below
    // takes bytes.
    std::thread writer([&] { writeAllTo(m_peer, flood); });
    waitUntil(
        [&] { return m_channel->socket()->bytesAvailable() >= qint64(TCPSocketChannel::defaultReadAheadLimit()); });
    // The condition is never true, so this waits out the full 200ms, time in which an uncapped
    // buffer would grow past the limit.
    waitUntil([] { return false; }, 200ms);  // the peer keeps pushing meanwhile
    EXPECT_LE(m_channel->socket()->bytesAvailable(), qint64(TCPSocketChannel::defaultReadAheadLimit()));

    const auto box = std::make_shared<Mailbox<ReceiveOutcome>>();
    Bytes received;
    // No single buffer fill can satisfy such a receive, so it has to be put together from several.
    const std::size_t chunk = TCPSocketChannel::defaultReadAheadLimit() + 1000;  // larger than the cap
    while (received.size() < kFlood) {
        // The last request is cut to what is left; a full chunk would wait for bytes the peer
        // never sends.
        m_channel->receiveExact(std::min(chunk, kFlood - received.size()),
                                [box](ReceiveOutcome outcome) { box->push(std::move(outcome)); });
        const auto outcome = box->next();
        // The outer optional is empty if no completion came in time, the inner one if the receive
        // ended without its bytes.
        ASSERT_TRUE(outcome.has_value() && outcome->has_value());
        received.insert(received.end(), (*outcome)->begin(), (*outcome)->end());
    }
    writer.join();
    EXPECT_EQ(received, flood);
}

}  // namespace
}  // namespace ravu::test
