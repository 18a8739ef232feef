// Behaviour both channel kinds share, over real sockets: a socket pair for the USB channel, a
// loopback TCP connection for the TCP channel.
#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "ChannelPairFixture.h"

namespace ravu::test {
namespace {

// What the shared tests need to know about a channel kind: how to make a connected pair, how to
// open a channel over one end, and the two results in which the kinds differ.
struct UsbKind {
    static constexpr bool kDeliversBytesBeforeEnd = false;  // last bytes and end in one drain are dropped
    static constexpr int kCancelledSendError = EPIPE;
    static ConnectedPair pair() { return unixSocketPair(); }
    static std::shared_ptr<RavuTransportChannel> open(int fd) { return USBFileDescriptorChannel::create(fd, 7); }
};

// The TCP counterpart: bytes that arrived ahead of the end are still delivered, and a cancelled
// send reports ECANCELED instead of EPIPE.
struct TcpKind {
    static constexpr bool kDeliversBytesBeforeEnd = true;
    static constexpr int kCancelledSendError = ECANCELED;
    static ConnectedPair pair() {
        const ConnectedPair pair = loopbackTcpPair();
        const int on = 1;
        ::setsockopt(pair.peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // split writes stay split
        return pair;
    }
    static std::shared_ptr<RavuTransportChannel> open(int fd) { return tcpChannelOver(fd); }
};

// Builds one frame: the body length as four bytes, highest first, then the body. A body of 300
// bytes gets the header 0, 0, 1, 44, since 1 * 256 + 44 = 300.
Bytes frame(std::size_t bodySize, std::uint8_t seed) {
    Bytes bytes = {static_cast<std::uint8_t>(bodySize >> 24), static_cast<std::uint8_t>(bodySize >> 16),
                   static_cast<std::uint8_t>(bodySize >> 8), static_cast<std::uint8_t>(bodySize)};
    const Bytes body = patternBytes(bodySize, seed);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Reads frames the way the session loop does: a 4-byte header, then the body, then the next.
void readFrames(const std::shared_ptr<RavuTransportChannel>& channel,
                const std::shared_ptr<Mailbox<ReceiveOutcome>>& bodies) {
    // The completion holds the channel weakly: the channel keeps the completion while it waits, so
    // a strong reference would make the two keep each other alive.
    channel->receiveExact(4, [weak = std::weak_ptr(channel), bodies](ReceiveOutcome header) {
        const auto channel = weak.lock();
        if (!header || !channel) return bodies->push(std::nullopt);
        // The top byte is widened before the shift because it would otherwise be shifted as an
        // int, which a value of 128 or more overflows at 24 bits.
        const std::size_t length =
            (std::size_t{(*header)[0]} << 24) | ((*header)[1] << 16) | ((*header)[2] << 8) | (*header)[3];
        channel->receiveExact(length, [weak, bodies](ReceiveOutcome body) {
            const bool more = body.has_value();
            bodies->push(std::move(body));
            // A failed body is passed on too, but ends the chain; after a good one the next header
            // is requested from inside this completion.
            if (const auto channel = weak.lock(); channel && more) readFrames(channel, bodies);
        });
    });
}

// Discards what the peer end still has to read and reports whether the stream ended. A read error
// counts as an end as well, since a connection closed with data outstanding may be reset. Five
// seconds without data or an end gives false.
bool drainsToEnd(int fd) {
    Bytes scratch(1 << 16);
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 5000) != 1) return false;
        if (::read(fd, scratch.data(), scratch.size()) <= 0) return true;
    }
}

// Runs each test once per channel kind, through the common channel interface. SetUp() only makes
// the pair; opening is left to the test, so that it can write to the peer before a channel exists.
template <typename Kind>
class TransportChannelTest : public ChannelPairFixture<RavuTransportChannel> {
protected:
    void SetUp() override { this->adopt(Kind::pair()); }

    // Handing the descriptor over also clears it in the fixture, so TearDown() doesn't close a
    // number the channel already owns.
    void open() { this->takeChannelSide(Kind::open(this->m_channelSide)); }
    void send(Bytes data) {
        this->m_channel->send(std::move(data), [box = m_sends](SendOutcome outcome) { box->push(outcome); });
    }

    std::shared_ptr<Mailbox<SendOutcome>> m_sends = std::make_shared<Mailbox<SendOutcome>>();
};

using ChannelKinds = ::testing::Types<UsbKind, TcpKind>;
// In the typed tests the fixture depends on the type parameter, which is why its members are
// reached through this->.
TYPED_TEST_SUITE(TransportChannelTest, ChannelKinds);

TYPED_TEST(TransportChannelTest, ExactReadsSurviveAnySplitOfTheStream) {
    // With headers these make 20328 bytes. Chunks of 1 split every header; chunks of 7 carry the
    // whole first frame (4 + 1 bytes) plus two bytes of the next header; the last chunk size sends
    // all frames at once.
    const std::vector<std::size_t> bodySizes = {1, 5, 300, 20000, 2};
    Bytes stream;
    for (std::size_t i = 0; i < bodySizes.size(); ++i) {
        const Bytes one = frame(bodySizes[i], static_cast<std::uint8_t>(i));
        stream.insert(stream.end(), one.begin(), one.end());
    }
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, stream.size()}) {
        SCOPED_TRACE(chunk);
        // The framework sets up once per test, not per loop round, so each chunk size gets its
        // fresh connection by hand.
        this->TearDown();
        this->SetUp();
        this->open();
        const auto bodies = std::make_shared<Mailbox<ReceiveOutcome>>();
        readFrames(this->m_channel, bodies);
        std::thread writer([peer = this->m_peer, &stream, chunk] {
            for (std::size_t offset = 0; offset < stream.size(); offset += chunk) {
                const auto end = std::min(stream.size(), offset + chunk);
                writeAllTo(peer, Bytes(stream.begin() + offset, stream.begin() + end));
            }
        });
        for (std::size_t i = 0; i < bodySizes.size(); ++i) {
            const auto body = bodies->next();
            ASSERT_TRUE(body.has_value());
            EXPECT_EQ(*body, patternBytes(bodySizes[i], static_cast<std::uint8_t>(i)));
        }
        writer.join();
    }
}

TYPED_TEST(TransportChannelTest, SendsCompleteInOrderAndNeverInterleave) {
    this->open();
    // An empty block must keep its place in the order, and the 10 bytes at the end must not slip
    // into the 3 MiB block if that one needs several writes.
    const std::vector<std::size_t> sizes = {0, 1, 100000, 3 * 1024 * 1024, 10};
    Bytes expected;
    const auto order = std::make_shared<Mailbox<std::pair<std::size_t, SendOutcome>>>();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const Bytes block = patternBytes(sizes[i], static_cast<std::uint8_t>(i));
        expected.insert(expected.end(), block.begin(), block.end());
        this->m_channel->send(block, [order, i](SendOutcome outcome) { order->push({i, outcome}); });
    }
    std::optional<Bytes> received;
    // The reader has to run alongside the wait for completions: a large send may finish only once
    // the peer makes room.
    std::thread reader([&] { received = readExactFrom(this->m_peer, expected.size()); });
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto done = order->next();
        ASSERT_TRUE(done.has_value());
        EXPECT_EQ(done->first, i);
        EXPECT_FALSE(done->second.has_value()) << done->second->message();
    }
    reader.join();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(*received, expected);
}

TYPED_TEST(TransportChannelTest, EndOfStreamBeforeTheLastByteGivesNothing) {
    this->open();
    this->receive(10);
    ASSERT_TRUE(writeAllTo(this->m_peer, patternBytes(4)));
    ::shutdown(this->m_peer, SHUT_WR);
    const auto outcome = this->m_receives->next();
    ASSERT_TRUE(outcome.has_value());
    // Four of the ten bytes did arrive, but a receive gives all it was asked for or nothing.
    EXPECT_FALSE(outcome->has_value());
    // One byte would fit into the four that arrived, yet after the end they are not handed out.
    this->receive(1);
    const auto after = this->m_receives->next();
    ASSERT_TRUE(after.has_value());
    EXPECT_FALSE(after->has_value());
}

TYPED_TEST(TransportChannelTest, BytesArrivingTogetherWithTheEnd) {
    ASSERT_TRUE(writeAllTo(this->m_peer, patternBytes(6)));
    ::shutdown(this->m_peer, SHUT_WR);
    // Opened only now, so the channel finds the bytes and the end waiting together.
    this->open();
    this->receive(6);
    const auto outcome = this->m_receives->next();
    ASSERT_TRUE(outcome.has_value());
    if (TypeParam::kDeliversBytesBeforeEnd) {
        ASSERT_TRUE(outcome->has_value());
        EXPECT_EQ(**outcome, patternBytes(6));
    } else {
        EXPECT_FALSE(outcome->has_value());
    }
}

TYPED_TEST(TransportChannelTest, CancelWhileReadingEndsTheReceiveAndTheStream) {
    this->open();
    this->receive(4);
    this->m_channel->cancel();
    const auto outcome = this->m_receives->next();
    ASSERT_TRUE(outcome.has_value());
    // Cancelling completes the waiting receive with nothing rather than dropping its completion.
    EXPECT_FALSE(outcome->has_value());
    EXPECT_TRUE(drainsToEnd(this->m_peer));
}

TYPED_TEST(TransportChannelTest, CancelWhileWritingFailsTheUnfinishedSend) {
    this->open();
    this->send(patternBytes(64 * 1024 * 1024));  // far beyond what the socket buffers hold
    this->m_channel->cancel();
    const auto outcome = this->m_sends->next();
    ASSERT_TRUE(outcome.has_value());
    // For a send the optional holds the error, so a value here means failure and an empty one
    // success.
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ((*outcome)->value(), TypeParam::kCancelledSendError);
    // Whatever part of the block was written before the cancel comes first, then the end.
    EXPECT_TRUE(drainsToEnd(this->m_peer));
}

TYPED_TEST(TransportChannelTest, ClosedChannelFailsEveryLaterCallAtOnce) {
    this->open();
    this->m_channel->cancel();
    this->receive(1);
    const auto received = this->m_receives->next();
    ASSERT_TRUE(received.has_value());
    EXPECT_FALSE(received->has_value());
    this->send(patternBytes(3));  // issued once the close is known to have happened
    const auto sent = this->m_sends->next();
    ASSERT_TRUE(sent.has_value());
    ASSERT_TRUE(sent->has_value());
    EXPECT_EQ((*sent)->value(), TypeParam::kCancelledSendError);
}

TYPED_TEST(TransportChannelTest, CompletionsNeverRunInsideTheIssuingCall) {
    this->open();
    ASSERT_TRUE(writeAllTo(this->m_peer, patternBytes(8)));
    // Each of these could finish on the spot: the eight bytes are already sent, two calls move no
    // bytes, and one byte fits the socket at once.
    const std::vector<std::function<void(std::function<void()>)>> calls = {
        [&](std::function<void()> done) { this->m_channel->receiveExact(8, [done](ReceiveOutcome) { done(); }); },
        [&](std::function<void()> done) { this->m_channel->send({}, [done](SendOutcome) { done(); }); },
        [&](std::function<void()> done) { this->m_channel->send({'x'}, [done](SendOutcome) { done(); }); },
        [&](std::function<void()> done) { this->m_channel->receiveExact(0, [done](ReceiveOutcome) { done(); }); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        const auto caller = std::this_thread::get_id();
        std::atomic<bool> returned{false};
        std::atomic<bool> ranInside{false};
        std::atomic<bool> ran{false};
        calls[i]([&] {
            // A completion on another thread may well run before the call returns; only one on the
            // calling thread counts as inside. The result is stored before ran is set, so the
            // check below reads a finished value.
            ranInside = !returned && std::this_thread::get_id() == caller;
            ran = true;
        });
        returned = true;
        // The completion refers to this round's locals, so the round must not end before it has
        // run.
        ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
        EXPECT_FALSE(ranInside);
    }
}

TYPED_TEST(TransportChannelTest, ACompletionMayReleaseTheLastReference) {
    this->open();
    // Moving the pointer leaves the fixture without a channel, so the holder has the only lasting
    // reference and TearDown() has nothing to cancel.
    auto holder = std::make_shared<std::shared_ptr<RavuTransportChannel>>(std::move(this->m_channel));
    (*holder)->receiveExact(3, [holder, box = this->m_receives](ReceiveOutcome outcome) {
        holder->reset();  // the channel goes away while its own completion runs
        box->push(std::move(outcome));
    });
    ASSERT_TRUE(writeAllTo(this->m_peer, patternBytes(3)));
    const auto outcome = this->m_receives->next();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, patternBytes(3));
    // No cancel() was called: the release alone has to close the descriptor.
    EXPECT_TRUE(drainsToEnd(this->m_peer));
}

TYPED_TEST(TransportChannelTest, BytesWaitingInTheSocketCountAsReceived) {
    this->open();
    EXPECT_FALSE(this->m_channel->hasReceivedBytes());
    ASSERT_TRUE(writeAllTo(this->m_peer, {1}));
    EXPECT_TRUE(waitUntil([&] { return this->m_channel->hasReceivedBytes(); }));
    this->receive(1);
    ASSERT_TRUE(this->m_receives->next().has_value());
    EXPECT_TRUE(this->m_channel->hasReceivedBytes()) << "taken bytes count too";
}

// Memory of this process held in RAM, from the second field of statm, which counts pages: 5000
// pages of 4096 bytes are 20480000 bytes. Gives 0 if the file can't be read.
std::size_t residentBytes() {
    std::size_t pages = 0;
    std::size_t resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu %zu", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Peers that announce the largest frame and send a few bytes of it hold little of our memory: a
// receive's bytes grow as they arrive.
TYPED_TEST(TransportChannelTest, ALargeReceiveHoldsOnlyWhatHasArrived) {
    constexpr std::size_t kPeers = 32;
    constexpr std::size_t kLarge = 4 * 1024 * 1024;
    std::vector<ConnectedPair> pairs;
    std::vector<std::shared_ptr<RavuTransportChannel>> channels;
    const auto outcomes = std::make_shared<Mailbox<ReceiveOutcome>>();
    const std::size_t before = residentBytes();
    for (std::size_t i = 0; i < kPeers; ++i) {
        pairs.push_back(TypeParam::pair());
        channels.push_back(TypeParam::open(pairs.back().channelSide));
        channels.back()->receiveExact(kLarge,
                                      [outcomes](ReceiveOutcome outcome) { outcomes->push(std::move(outcome)); });
        ASSERT_TRUE(writeAllTo(pairs.back().peer, patternBytes(16)));
    }
    // Measuring makes sense once the channels have moved the 16 bytes out of their sockets and
    // into their own memory.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(pairs.begin(), pairs.end(), [](const ConnectedPair& pair) {
            int unread = -1;
            return ::ioctl(pair.channelSide, FIONREAD, &unread) == 0 && unread == 0;  // the channel has them
        });
    }));
    // The receives ask for 32 * 4 MiB = 128 MiB in total, and growth must stay below a quarter, 32
    // MiB. Space reserved in full and touched up front would exceed that. min() covers a process
    // that has shrunk since the start.
    EXPECT_LT(residentBytes() - std::min(before, residentBytes()), kPeers * kLarge / 4);

    const Bytes whole = patternBytes(kLarge);
    // Only the first peer sends its remainder, so although the channels share one mailbox, the
    // next outcome is that peer's.
    std::thread writer([&] { writeAllTo(pairs[0].peer, Bytes(whole.begin() + 16, whole.end())); });
    const auto outcome = outcomes->next();
    writer.join();
    ASSERT_TRUE(outcome.has_value() && outcome->has_value());
    // Put together from the same two pieces that were sent, so it doesn't matter whether a short
    // pattern is the start of a longer one.
    Bytes expected = patternBytes(16);
    expected.insert(expected.end(), whole.begin() + 16, whole.end());
    EXPECT_EQ(**outcome, expected);
    for (auto& channel : channels) channel->cancel();
    channels.clear();
    // Only the peer ends are closed here; the other ends went to the channels.
    for (const auto& pair : pairs) ::close(pair.peer);
}

}  // namespace
}  // namespace ravu::test
