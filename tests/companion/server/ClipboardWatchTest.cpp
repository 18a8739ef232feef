#include <gtest/gtest.h>

#include "companion/server/ClipboardWatch.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "testing/companion/server/ServerTestFixture.h"
#include "testing/platform/clipboard/InMemoryClipboard.h"

// The clipboard poll on the manual clock, over the in-memory clipboard: the watch alone, and
// through a server's sessions.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using Kind = ClipboardStatusUpdate::ContentKind;
using testing::ServerFixture;

constexpr auto kPollInterval = 750ms;

// The watch alone, its broadcasts recorded.
struct WatchFixture {
    std::vector<ClipboardStatusUpdate> reported() const {
        std::vector<ClipboardStatusUpdate> statuses;
        for (const auto& message : broadcasts) statuses.push_back(std::get<msg::ClipboardStatus>(message).payload);
        return statuses;
    }

    platform::InMemoryClipboard clipboard;
    testing::ManualInputClock clock;
    QObject context;
    std::vector<RavuControlMessage> broadcasts;
    bool hasSessions = true;
    ClipboardWatch watch{
        {clipboard, clock, [this](const RavuControlMessage& message) { broadcasts.push_back(message); },
         [this] { return hasSessions; }},
        &context};
};

TEST(ClipboardWatch, AGreetingIsAnsweredAtOnceAndThePollReportsLaterChangesOnceUntilNoSessionIsLeft) {
    WatchFixture f;
    f.clipboard.setText("before", platform::TextSensitivity::Ordinary);
    EXPECT_EQ(f.watch.greet(), (ClipboardStatusUpdate{true, Kind::text, f.clipboard.changeCount()}));
    EXPECT_TRUE(f.watch.isPolling());
    f.clock.advance(kPollInterval);
    EXPECT_TRUE(f.broadcasts.empty()) << "the greeting already told of it";

    f.clipboard.setPngImage({1});
    f.clock.advance(kPollInterval * 2);
    EXPECT_EQ(f.reported(), (std::vector<ClipboardStatusUpdate>{{true, Kind::image, f.clipboard.changeCount()}}));

    f.hasSessions = false;
    f.clipboard.clear();
    f.clock.advance(kPollInterval);
    EXPECT_FALSE(f.watch.isPolling());
    EXPECT_EQ(f.reported().size(), 1u);
    EXPECT_EQ(f.clock.pendingTimers(), 0u);
}

TEST(ClipboardWatch, AScreenshotIsToldAtOnceAndThePollDoesNotTellItAgain) {
    WatchFixture f;
    f.watch.greet();
    f.clipboard.setPngImage({1, 2});
    f.watch.screenshotCopied(f.clipboard.changeCount());
    f.clock.advance(kPollInterval * 2);
    EXPECT_EQ(f.reported(), (std::vector<ClipboardStatusUpdate>{{true, Kind::screenshot, f.clipboard.changeCount()}}));
    f.watch.stop();
    EXPECT_EQ(f.clock.pendingTimers(), 0u);
}

// The clipboard status greeted client `client` was sent next, if any.
std::optional<ClipboardStatusUpdate> nextStatus(testing::TestClient& client) {
    const auto message = client.nextOf<msg::ClipboardStatus>(300ms);
    return message ? std::optional(message->payload) : std::nullopt;
}

TEST(ServerClipboardWatch, AChangeReachesEveryGreetedSessionOnceAtTheNextTick) {
    ServerFixture f;
    RavuServer& server = f.started();
    auto& first = f.connect();
    first.greet("First");
    auto& second = f.connect();
    second.greet("Second");

    f.standIns.clipboard.setText("copied", platform::TextSensitivity::Ordinary);
    f.clock.advance(kPollInterval - 1ms);
    EXPECT_TRUE(first.staysQuiet());
    f.clock.advance(1ms);
    const ClipboardStatusUpdate expected{true, Kind::text, f.standIns.clipboard.changeCount()};
    EXPECT_EQ(nextStatus(first), expected);
    EXPECT_EQ(nextStatus(second), expected);

    // Quiet ticks send nothing.
    f.clock.advance(kPollInterval * 3);
    EXPECT_TRUE(first.staysQuiet());
    EXPECT_TRUE(second.staysQuiet());

    f.standIns.clipboard.setPngImage({1, 2, 3});
    f.standIns.clipboard.clear();
    f.clock.advance(kPollInterval);
    // Two changes between ticks: the state now, once.
    EXPECT_EQ(nextStatus(first), (ClipboardStatusUpdate{false, Kind::empty, f.standIns.clipboard.changeCount()}));
    EXPECT_TRUE(first.staysQuiet());
    (void)server;
}

// A change made just before a later greeting still reaches the clients that were watching: the
// greeting answers its own client without moving what the poll has reported.
TEST(ServerClipboardWatch, AGreetingDoesNotSwallowAChangeTheOthersHaveNotHeardOf) {
    ServerFixture f;
    f.started();
    auto& watching = f.connect();
    watching.greet("Watching");
    f.standIns.clipboard.setText("copied", platform::TextSensitivity::Ordinary);

    auto& late = f.connect();
    late.send(msg::Hello{{Uuid::random(), "Late", ClientPlatform::iPad, 1, std::nullopt}});
    ASSERT_TRUE(late.nextOf<msg::Welcome>());
    ASSERT_TRUE(late.nextOf<msg::ShortcutDeckSnapshot>());
    const ClipboardStatusUpdate expected{true, Kind::text, f.standIns.clipboard.changeCount()};
    EXPECT_EQ(nextStatus(late), expected);

    f.clock.advance(kPollInterval);
    EXPECT_EQ(nextStatus(watching), expected);
}

// Only proven sessions hear of the clipboard: a connection that has not sent a frame that
// opened gets no sealed frame, and neither does one waiting for pairing approval, even when it
// had greeted before it asked.
TEST(ServerClipboardWatch, ConnectionsThatProvedNothingOrWaitForPairingHearNothing) {
    ServerFixture f;
    RavuServer& server = f.started();
    auto& greeted = f.connect();
    greeted.greet();
    auto& silent = f.connect();
    auto& asking = f.connect();
    asking.greet("Asking");
    const auto key = Curve25519PrivateKey::generate().publicKey();
    asking.sendRaw(RavuPairingHandshake::encodeFrame(
        pairing::Request{PairRequest::make(Uuid::random(), "Asking", ClientPlatform::iPhone, key.raw())}));
    ASSERT_TRUE(testing::spinUntil([&] { return server.pendingPairRequest().has_value(); }));

    f.standIns.clipboard.setText("copied", platform::TextSensitivity::Ordinary);
    f.clock.advance(kPollInterval);
    ASSERT_TRUE(nextStatus(greeted));
    EXPECT_TRUE(silent.staysQuiet());
    EXPECT_TRUE(asking.staysQuiet());
}

// The poll ends with the last greeted client and starts again with the next greeting; the
// first greeting's answer is all a lone client needs, so its first tick sends nothing.
TEST(ServerClipboardWatch, ThePollRunsOnlyWhileClientsAreGreeted) {
    ServerFixture f;
    RavuServer& server = f.started();
    const std::size_t idleTimers = f.clock.pendingTimers();
    auto& client = f.connect();
    client.greet();
    f.clock.advance(kPollInterval);
    EXPECT_TRUE(client.staysQuiet());

    client.close();
    ASSERT_TRUE(testing::spinUntil([&] { return server.connectedClients().empty(); }));
    f.clock.advance(31s);  // past the unproven-connection timeout too
    EXPECT_EQ(f.clock.pendingTimers(), idleTimers);

    auto& again = f.connect();
    again.greet();
    f.standIns.clipboard.setText("copied", platform::TextSensitivity::Ordinary);
    f.clock.advance(kPollInterval);
    EXPECT_TRUE(nextStatus(again));
    server.stop();
    f.clock.advance(31s);
    EXPECT_EQ(f.clock.pendingTimers(), idleTimers);
}

}  // namespace
}  // namespace ravu
