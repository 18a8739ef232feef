#include <thread>

#include "FacadeFixture.h"

namespace ravu::testing {
namespace {

TEST_F(FacadeTest, OptingOutEmptiesTheQueueButKeepsTheRing) {
    auto& telemetry = start();
    telemetry.configure("phc_key", server.url());
    for (int i = 0; i < 5; ++i) telemetry.track("while_on", "companion");
    settle();
    ASSERT_EQ(queueFile().size(), 5u);

    telemetry.setEnabled(false);
    EXPECT_FALSE(telemetry.isEnabled());
    telemetry.track("while_off", "companion");
    telemetry.recordError("error_while_off", "network", "x");
    telemetry.flush();
    settle();

    EXPECT_TRUE(queueFile().empty());
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(recent(100).size(), 7u);
    const auto text = report();
    EXPECT_NE(text.find("Anonymous Diagnostics Opt-In: Off"), std::string::npos);
    EXPECT_NE(text.find("companion.while_off"), std::string::npos);
    EXPECT_EQ(restart().isEnabled(), false);  // the choice was stored
}

TEST_F(FacadeTest, OptingInAgainQueuesLaterEvents) {
    auto& telemetry = start();
    telemetry.configure("phc_key", server.url());
    telemetry.setEnabled(false);
    telemetry.track("off", "companion");
    telemetry.setEnabled(true);
    telemetry.recordError("on", "network", "x");
    const auto batch = JsonValue::parse(server.waitForRequest(0).body)["batch"];
    settle();
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0]["event"], "on");
}

TEST_F(FacadeTest, FlushUploadsOnlyWhileOptedIn) {
    auto& telemetry = start();
    telemetry.configure("phc_key", server.url());
    telemetry.track("queued", "companion");
    telemetry.flush();
    EXPECT_EQ(JsonValue::parse(server.waitForRequest(0).body)["batch"][0]["event"], "queued");
    settle();
}

TEST_F(FacadeTest, BeforeConfigurationEventsReachOnlyTheRing) {
    auto& telemetry = start();
    telemetry.recordError("early", "lifecycle", "x");
    settle();
    EXPECT_EQ(recent(10).size(), 1u);
    EXPECT_TRUE(queueFile().is_null());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(FacadeTest, CallsFromManyThreadsAllLand) {
    server.setDefaultStatus(500);
    auto& telemetry = start();
    telemetry.configure("phc_key", server.url());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&telemetry, t] {
            for (int i = 0; i < 25; ++i) {
                telemetry.track("t" + std::to_string(t), "load", {{"i", i}});
                telemetry.adoptSharedSupportID("RAVU-THRD-000" + std::to_string(t));
                (void)telemetry.isEnabled();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    settle();
    EXPECT_EQ(recent(1000).size(), 100u);
    EXPECT_EQ(queueFile().size(), 100u);
    EXPECT_TRUE(RavuTelemetry::isValidSupportID(telemetry.supportID()));
}

}  // namespace
}  // namespace ravu::testing
