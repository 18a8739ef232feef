#include "WorkerFixture.h"

namespace ravu::testing {
namespace {

TEST_F(WorkerTest, EveryFifteenSecondsAfterTheFirstConfigurationOneBatchIsSent) {
    start();
    record("before_configuration");
    settle();
    configure(server.url());
    configure(server.url());  // configuring again does not start a second loop
    clock.waitForSleepCalls(1);
    record("queued");
    settle();

    clock.advance(std::chrono::milliseconds(14999));
    settle();
    EXPECT_EQ(server.requestCount(), 0u);

    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(eventNames(JsonValue::parse(server.waitForRequest(0).body)["batch"]), std::vector<std::string>{"queued"});
    clock.waitForSleepCalls(2);  // after the flush finished, the loop sleeps again
    settle();
    EXPECT_TRUE(queueFile().empty());

    // An empty queue sends nothing at the next tick.
    clock.advance(RavuTelemetryWorker::kFlushInterval);
    clock.waitForSleepCalls(3);
    settle();
    EXPECT_EQ(server.requestCount(), 1u);
}

}  // namespace
}  // namespace ravu::testing
