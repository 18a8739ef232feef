#include "WorkerFixture.h"

namespace ravu::testing {
namespace {

TEST_F(WorkerTest, EveryFifteenSecondsAfterTheFirstConfigurationOneBatchIsSent) {
    start();
    record("before_configuration");
    settle();
    configure(server.url());
    configure(server.url());  // configuring again does not start a second loop
    record("queued");
    settle();
    clock.waitForSleepCalls(1);

    clock.advance(std::chrono::milliseconds(14999));
    settle();
    EXPECT_EQ(server.requestCount(), 0u);

    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(eventNames(JsonValue::parse(server.waitForRequest(0).body)["batch"]), std::vector<std::string>{"queued"});
    settle();
    EXPECT_TRUE(queueFile().empty());
}

// An empty queue costs the idle process no wake-up, and an event queued later still goes at the
// beat it would have gone at: 15 s after the last upload, then every 15 s.
TEST_F(WorkerTest, AnEmptyQueueLeavesTheLoopAsleepAndALaterEventGoesAtTheNextBeat) {
    start();
    configure(server.url());
    settle();
    const int idleSleeps = clock.sleepCalls();
    clock.advance(3 * RavuTelemetryWorker::kFlushInterval);
    settle();
    EXPECT_EQ(clock.sleepCalls(), idleSleeps) << "the loop woke with nothing to send";

    record("queued");  // at 45 s: the beat at 45 s is now
    settle();
    EXPECT_EQ(eventNames(JsonValue::parse(server.waitForRequest(0).body)["batch"]), std::vector<std::string>{"queued"});
    settle();

    clock.advance(std::chrono::seconds(20));  // 65 s: the beats since the upload were at 60 and 75 s
    record("later");
    settle();
    clock.advance(std::chrono::milliseconds(9999));
    settle();
    EXPECT_EQ(server.requestCount(), 1u);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(eventNames(JsonValue::parse(server.waitForRequest(1).body)["batch"]), std::vector<std::string>{"later"});
}

}  // namespace
}  // namespace ravu::testing
