#include <gtest/gtest.h>

#include "platform/clipboard/QtClipboard.h"
#include "testing/companion/server/ServerTestFixture.h"

// Xlib's macros (Status, None) break Qt's headers: it comes after them.
#include "testing/X11ClipboardOwner.h"

// The server's clipboard watch on a real X display of the test's own, on the real clock: what
// another X client copies reaches every greeted client.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using Kind = ClipboardStatusUpdate::ContentKind;

struct ClipboardOnX : ::testing::Test {
    void SetUp() override {
        f.clockInUse = &clock;
        f.clipboardInUse = &clipboard;
        f.started();
        for (auto* client : {&f.connect(), &f.connect()}) {
            client->greet();
            clients.push_back(client);
        }
    }
    // Changes reach the poll some milliseconds after the owner took the clipboard: the test's
    // deadline is generous, and what arrives is checked to come once.
    std::vector<std::optional<ClipboardStatusUpdate>> nextStatuses() {
        std::vector<std::optional<ClipboardStatusUpdate>> statuses;
        for (auto* client : clients) {
            const auto message = client->nextOf<msg::ClipboardStatus>(5s);
            statuses.push_back(message ? std::optional(message->payload) : std::nullopt);
        }
        return statuses;
    }
    void expectNothingMore() {
        testing::spinFor(1500ms);  // two more ticks
        for (auto* client : clients) EXPECT_TRUE(client->staysQuiet(0ms));
    }

    SystemInputClock clock;
    platform::QtClipboard clipboard;
    testing::ServerFixture f;
    std::vector<testing::TestClient*> clients;
};

TEST_F(ClipboardOnX, AnotherProgramsCopyReachesEveryGreetedClientOnce) {
    // X timestamps count milliseconds; an owner in the same one as Qt's own would go unheard.
    std::this_thread::sleep_for(5ms);
    const auto copied = std::chrono::steady_clock::now();
    testing::X11ClipboardOwner other(std::getenv("DISPLAY"), {"TARGETS", "TIMESTAMP", "UTF8_STRING"}, "elsewhere");
    ASSERT_TRUE(other.owns());
    for (const auto& status : nextStatuses()) {
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->hasContent);
        EXPECT_EQ(status->kind, Kind::text);
        EXPECT_EQ(status->changeCount, clipboard.changeCount());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - copied, 3s) << "the poll looks every 0.75 s";
    expectNothingMore();
}

// X selection owners describe their offer with targets that are not content themselves.
TEST_F(ClipboardOnX, AnOfferOfOnlyPseudoTargetsIsEmpty) {
    std::this_thread::sleep_for(5ms);
    testing::X11ClipboardOwner other(std::getenv("DISPLAY"), {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS"}, "");
    ASSERT_TRUE(other.owns());
    for (const auto& status : nextStatuses()) {
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, (ClipboardStatusUpdate{false, Kind::empty, clipboard.changeCount()}));
    }
    expectNothingMore();
}

// What a program copies is told of from its list of targets: 15 MB of text is never fetched.
TEST_F(ClipboardOnX, ALargeTextIsToldOfWithoutFetchingIt) {
    std::this_thread::sleep_for(5ms);
    testing::X11ClipboardOwner other(std::getenv("DISPLAY"), {"TARGETS", "UTF8_STRING"}, std::string(15 << 20, 'x'));
    ASSERT_TRUE(other.owns());
    for (const auto& status : nextStatuses()) {
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, (ClipboardStatusUpdate{true, Kind::text, clipboard.changeCount()}));
    }
    EXPECT_EQ(other.contentRequests(), 0);
}

// A program that takes the clipboard and then answers nothing holds up nobody: a greeting is
// answered at once with what was known before it came, and input is served while the poll asks
// it in vain.
TEST_F(ClipboardOnX, AnOwnerThatNeverAnswersHoldsUpNeitherGreetingsNorInput) {
    const std::int64_t countBefore = clipboard.changeCount();
    std::this_thread::sleep_for(5ms);
    testing::X11ClipboardOwner hung(std::getenv("DISPLAY"), {"TARGETS", "UTF8_STRING"}, "never", false);
    ASSERT_TRUE(hung.owns());
    ASSERT_TRUE(testing::spinUntil([&] { return clipboard.changeCount() > countBefore; }));

    const auto greeted = std::chrono::steady_clock::now();
    auto& late = f.connect();
    late.send(msg::Hello{{Uuid::random(), "Late", ClientPlatform::iPad, 1, std::nullopt}});
    ASSERT_TRUE(late.nextOf<msg::Welcome>());
    ASSERT_TRUE(late.nextOf<msg::ShortcutDeckSnapshot>());
    const auto status = late.nextOf<msg::ClipboardStatus>();
    ASSERT_TRUE(status);
    EXPECT_LT(std::chrono::steady_clock::now() - greeted, 2s) << "a greeting that waits for the owner takes 5 s";
    EXPECT_EQ(status->payload, (ClipboardStatusUpdate{false, Kind::empty, countBefore})) << "the last known status";

    // Several ticks of the poll, each asking the owner.
    for (int i = 0; i < 4; ++i) {
        const std::size_t before = f.events.eventsOf<platform::KeyStroke>().size();
        const auto sent = std::chrono::steady_clock::now();
        late.send(msg::KeyEvent{{"a", i % 2 == 0, {}, false}});
        ASSERT_TRUE(testing::spinUntil([&] { return f.events.eventsOf<platform::KeyStroke>().size() > before; }));
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
        testing::spinFor(400ms);
    }
    EXPECT_EQ(hung.contentRequests(), 0);
}

}  // namespace
}  // namespace ravu
