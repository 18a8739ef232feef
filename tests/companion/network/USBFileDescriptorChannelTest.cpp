#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <array>
#include <atomic>
#include <thread>

#include "ChannelPairFixture.h"

namespace ravu::test {
namespace {

class USBFileDescriptorChannelTest : public ChannelPairFixture<USBFileDescriptorChannel> {
protected:
    void SetUp() override { adopt(unixSocketPair()); }

    void open(std::size_t receiveBufferLimit = USBFileDescriptorChannel::defaultReceiveBufferLimit()) {
        takeChannelSide(USBFileDescriptorChannel::create(
            m_channelSide, 42, [count = m_closedCount] { ++*count; }, receiveBufferLimit));
    }

    std::shared_ptr<std::atomic<int>> m_closedCount = std::make_shared<std::atomic<int>>(0);
};

TEST_F(USBFileDescriptorChannelTest, HeaderAndBodyInOneReadCompleteBothReceives) {
    open();
    const auto bodies = std::make_shared<Mailbox<ReceiveOutcome>>();
    m_channel->receiveExact(4, [weak = std::weak_ptr(m_channel), bodies](ReceiveOutcome header) {
        bodies->push(header);
        if (const auto channel = weak.lock())
            channel->receiveExact(3, [bodies](ReceiveOutcome body) { bodies->push(std::move(body)); });
    });
    ASSERT_TRUE(writeAllTo(m_peer, {0, 0, 0, 3, 'a', 'b', 'c'}));
    EXPECT_EQ(bodies->next(), ReceiveOutcome(Bytes{0, 0, 0, 3}));
    EXPECT_EQ(bodies->next(), ReceiveOutcome(Bytes{'a', 'b', 'c'}));
}

TEST_F(USBFileDescriptorChannelTest, ANewerReceiveReplacesTheWaitingOne) {
    open();
    std::atomic<bool> replacedRan{false};
    m_channel->receiveExact(5, [&replacedRan](ReceiveOutcome) { replacedRan = true; });
    receive(5);
    ASSERT_TRUE(writeAllTo(m_peer, patternBytes(5)));
    EXPECT_EQ(m_receives->next(), ReceiveOutcome(patternBytes(5)));
    m_channel->cancel();
    ASSERT_TRUE(waitUntil([&] { return *m_closedCount == 1; }));
    m_channel.reset();  // every queue has finished: the replaced completion can no longer run
    EXPECT_FALSE(replacedRan);
}

// A receive that waits reads the socket into its own bytes; when a newer receive replaces it, the
// bytes it already holds come first for the newer one.
TEST_F(USBFileDescriptorChannelTest, AReplacedReceiveHandsItsBytesToTheNewerOne) {
    const int channelSide = m_channelSide;
    open();
    std::atomic<bool> replacedRan{false};
    m_channel->receiveExact(10, [&replacedRan](ReceiveOutcome) { replacedRan = true; });
    const Bytes pattern = patternBytes(6);
    ASSERT_TRUE(writeAllTo(m_peer, Bytes(pattern.begin(), pattern.begin() + 4)));
    ASSERT_TRUE(waitUntil([channelSide] {
        int unread = -1;
        return ::ioctl(channelSide, FIONREAD, &unread) == 0 && unread == 0;  // the channel has them
    }));
    receive(6);
    ASSERT_TRUE(writeAllTo(m_peer, Bytes(pattern.begin() + 4, pattern.end())));
    EXPECT_EQ(m_receives->next(), ReceiveOutcome(pattern));
    m_channel->cancel();
    ASSERT_TRUE(waitUntil([&] { return *m_closedCount == 1; }));
    m_channel.reset();
    EXPECT_FALSE(replacedRan);
}

TEST_F(USBFileDescriptorChannelTest, ClosesExactlyOnceWhicheverWayItEnds) {
    const std::vector<std::pair<const char*, std::function<void()>>> endings = {
        {"cancel twice",
         [this] {
             m_channel->cancel();
             m_channel->cancel();
         }},
        {"peer ends, then cancel",
         [this] {
             ::shutdown(m_peer, SHUT_WR);
             ASSERT_TRUE(waitUntil([&] { return *m_closedCount == 1; }));
             m_channel->cancel();
         }},
        {"last reference released", [this] { m_channel.reset(); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        *m_closedCount = 0;
        open();
        end();
        ASSERT_TRUE(waitUntil([&] { return *m_closedCount >= 1; }));
        if (m_channel) {
            m_channel->cancel();
            m_channel.reset();  // joins the queues: any second close would have run by now
        }
        EXPECT_EQ(*m_closedCount, 1);
        pollfd readable{m_peer, POLLIN, 0};
        ASSERT_EQ(::poll(&readable, 1, 5000), 1);
        std::uint8_t byte = 0;
        EXPECT_EQ(::read(m_peer, &byte, 1), 0) << "descriptor shut down and closed";
    }
}

TEST_F(USBFileDescriptorChannelTest, EmptySendSucceedsAndWritesNothing) {
    open();
    const auto sends = std::make_shared<Mailbox<SendOutcome>>();
    m_channel->send({}, [sends](SendOutcome outcome) { sends->push(outcome); });
    m_channel->send({'x'}, [sends](SendOutcome outcome) { sends->push(outcome); });
    EXPECT_EQ(sends->next(), std::optional<SendOutcome>(SendOutcome{}));
    EXPECT_EQ(sends->next(), std::optional<SendOutcome>(SendOutcome{}));
    EXPECT_EQ(readExactFrom(m_peer, 1), Bytes{'x'});
    ::fcntl(m_peer, F_SETFL, ::fcntl(m_peer, F_GETFL) | O_NONBLOCK);
    std::uint8_t byte = 0;
    EXPECT_EQ(::read(m_peer, &byte, 1), -1) << "nothing more was written";
}

TEST_F(USBFileDescriptorChannelTest, PeerThatStopsReadingEndsTheChannelAfterTheWritableWait) {
    open();
    const auto sends = std::make_shared<Mailbox<SendOutcome>>();
    m_channel->send(patternBytes(16 * 1024 * 1024), [sends](SendOutcome outcome) { sends->push(outcome); });
    const auto outcome = sends->next(10000ms);
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ((*outcome)->value(), EPIPE);
    EXPECT_TRUE(waitUntil([&] { return *m_closedCount == 1; }));
}

// Frames sent from several threads at once, some too large for the socket to take at once, each
// arrive whole, and each thread's frames arrive in the order it sent them.
TEST_F(USBFileDescriptorChannelTest, SendsFromSeveralThreadsArriveWholeAndInEachThreadsOrder) {
    open();
    constexpr int kThreads = 4;
    constexpr int kFramesPerThread = 40;
    // Frame: the sender's index, its sequence number, a 4-byte body length, the body.
    const auto frame = [](int sender, int sequence) {
        const std::size_t bodySize = sequence % 2 == 0 ? 150 * 1024 : 1 + static_cast<std::size_t>(sequence) * 97;
        Bytes bytes = {static_cast<std::uint8_t>(sender), static_cast<std::uint8_t>(sequence)};
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(bodySize >> shift));
        const Bytes body = patternBytes(bodySize, static_cast<std::uint8_t>(sender * 61 + sequence));
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    const auto sends = std::make_shared<Mailbox<SendOutcome>>();
    std::vector<std::jthread> senders;  // joined however the test ends
    for (int sender = 0; sender < kThreads; ++sender) {
        senders.emplace_back([&, sender] {
            for (int sequence = 0; sequence < kFramesPerThread; ++sequence)
                m_channel->send(frame(sender, sequence), [sends](SendOutcome outcome) { sends->push(outcome); });
        });
    }
    std::array<int, kThreads> nextSequence{};
    for (int received = 0; received < kThreads * kFramesPerThread; ++received) {
        const auto header = readExactFrom(m_peer, 6);
        ASSERT_TRUE(header.has_value());
        const int sender = (*header)[0];
        const int sequence = (*header)[1];
        ASSERT_LT(sender, kThreads);
        EXPECT_EQ(sequence, nextSequence[static_cast<std::size_t>(sender)]++);
        const std::size_t bodySize = std::size_t{(*header)[2]} << 24 | std::size_t{(*header)[3]} << 16 |
                                     std::size_t{(*header)[4]} << 8 | (*header)[5];
        const auto body = readExactFrom(m_peer, bodySize);
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(*body, patternBytes(bodySize, static_cast<std::uint8_t>(sender * 61 + sequence)));
    }
    senders.clear();
    for (int i = 0; i < kThreads * kFramesPerThread; ++i)
        EXPECT_EQ(sends->next(), std::optional<SendOutcome>(SendOutcome{}));
}

// A send the socket took in full counts as sent even if the channel goes away before its
// completion ran.
TEST_F(USBFileDescriptorChannelTest, ASendWrittenBeforeTheChannelGoesAwaySucceeds) {
    open();
    const auto sends = std::make_shared<Mailbox<SendOutcome>>();
    m_channel->send(patternBytes(8), [sends](SendOutcome outcome) { sends->push(outcome); });
    m_channel.reset();
    EXPECT_EQ(sends->next(), std::optional<SendOutcome>(SendOutcome{}));
    EXPECT_EQ(readExactFrom(m_peer, 8), patternBytes(8));
}

// Sends queued behind one that fails fail after it, in order, each with its completion called.
TEST_F(USBFileDescriptorChannelTest, SendsQueuedBehindAFailedSendFailInOrder) {
    open();
    const auto sends = std::make_shared<Mailbox<std::pair<int, SendOutcome>>>();
    for (int i = 0; i < 3; ++i) {
        const std::size_t size = i == 0 ? 64 * 1024 * 1024 : 10;  // the first one far beyond the buffers
        m_channel->send(patternBytes(size), [sends, i](SendOutcome outcome) { sends->push({i, outcome}); });
    }
    m_channel->cancel();
    for (int i = 0; i < 3; ++i) {
        const auto outcome = sends->next();
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->first, i);
        ASSERT_TRUE(outcome->second.has_value());
        EXPECT_EQ(outcome->second->value(), EPIPE);
    }
}

// A peer that floods the tunnel fills the buffer up to its cap; then the socket backs up and the
// peer's writes stall, until the receiver takes bytes. Nothing is lost on the way.
TEST_F(USBFileDescriptorChannelTest, FloodingPeerIsHeldAtTheBufferCapWithoutLoss) {
    constexpr std::size_t kLimit = 64 * 1024;
    constexpr std::size_t kFlood = 8 * 1024 * 1024;
    open(kLimit);
    const Bytes flood = patternBytes(kFlood, 9);
    ::fcntl(m_peer, F_SETFL, ::fcntl(m_peer, F_GETFL) | O_NONBLOCK);
    std::size_t written = 0;
    for (;;) {
        const ssize_t count = ::send(m_peer, flood.data() + written, flood.size() - written, MSG_NOSIGNAL);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            if (written == flood.size()) break;
            continue;
        }
        pollfd writable{m_peer, POLLOUT, 0};
        if (::poll(&writable, 1, 300) != 1) break;  // stalled: the channel stopped reading
    }
    EXPECT_LT(written, kLimit + 2 * 1024 * 1024) << "the channel kept reading past its cap";

    std::thread rest([&] {
        ::fcntl(m_peer, F_SETFL, ::fcntl(m_peer, F_GETFL) & ~O_NONBLOCK);
        writeAllTo(m_peer, Bytes(flood.begin() + static_cast<std::ptrdiff_t>(written), flood.end()));
    });
    Bytes received;
    while (received.size() < kFlood) {
        const std::size_t chunk = std::min<std::size_t>(kLimit * 2 + 1, kFlood - received.size());  // above the cap too
        receive(chunk);
        const auto outcome = m_receives->next();
        ASSERT_TRUE(outcome.has_value() && outcome->has_value());
        received.insert(received.end(), (*outcome)->begin(), (*outcome)->end());
    }
    rest.join();
    EXPECT_EQ(received, flood);
}

}  // namespace
}  // namespace ravu::test
