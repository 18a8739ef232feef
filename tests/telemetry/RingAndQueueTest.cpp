#include "WorkerFixture.h"

namespace ravu::testing {
namespace {

using Level = RavuDiagnosticEntry::Level;

TEST_F(WorkerTest, RingKeepsTheNewest200AndItsFileFollowsEveryEvent) {
    start();
    for (int i = 0; i < 201; ++i) record("e" + std::to_string(i));
    settle();

    const auto ring = ringFile();
    ASSERT_EQ(ring.size(), 200u);
    EXPECT_EQ(ring.front().at("event"), "e1");
    EXPECT_EQ(ring.back().at("event"), "e200");
    EXPECT_EQ(recent(1000).size(), 200u);
    // Unconfigured, nothing is queued: the queue file is never written.
    EXPECT_FALSE(std::filesystem::exists(cache / "posthog_queue.json"));
}

TEST_F(WorkerTest, RecentEntriesAreTheLastOnesOldestFirst) {
    start();
    for (int i = 0; i < 5; ++i) record("e" + std::to_string(i));
    const auto last3 = recent(3);
    ASSERT_EQ(last3.size(), 3u);
    EXPECT_EQ(last3[0].event, "e2");
    EXPECT_EQ(last3[2].event, "e4");
    for (const int belowOne : {0, -7}) {
        const auto one = recent(belowOne);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].event, "e4");
    }
}

TEST_F(WorkerTest, EntriesCarryTheWorkersTimeAndTheirFieldsIntoTheFile) {
    start();
    record("mac_pair_seal_failed", Level::error, "Sealing failed");
    record("app_open");
    settle();

    const auto ring = ringFile();
    ASSERT_EQ(ring.size(), 2u);
    EXPECT_EQ(ring[0], JsonValue::parse(R"({"timestamp":794412429.25,"level":"error","domain":"network",
                                            "event":"mac_pair_seal_failed","detail":"Sealing failed"})"));
    EXPECT_FALSE(ring[1].contains("detail"));
}

TEST_F(WorkerTest, QueueKeepsTheNewest250) {
    writeQueueFile(245);
    server.setDefaultStatus(500);  // uploads fail, so the queue only grows
    start();
    configure(server.url());
    for (int i = 0; i < 15; ++i) record("q" + std::to_string(i));
    settle();
    const auto names = eventNames(queueFile());
    ASSERT_EQ(names.size(), 250u);
    EXPECT_EQ(names.front(), "e10");
    EXPECT_EQ(names.back(), "q14");
}

TEST_F(WorkerTest, QueuedEventHasTheAnalyticsShape) {
    server.setDefaultStatus(500);
    start();
    configure(server.url());
    record("mac_client_connected", Level::info, std::nullopt,
           {{"transport", "usb"}, {"accessibility_granted", true}, {"$os", "spoofed"}, {"level", 3}});
    settle();
    const auto queue = queueFile();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0], JsonValue::parse(R"({
        "event": "mac_client_connected", "distinct_id": "RAVU-TEST-0001", "timestamp": "2026-03-05T14:07:09.250Z",
        "properties": {"transport": "usb", "accessibility_granted": true, "$lib": "ravu-telemetry-cpp",
                       "$os": "Linux", "$os_version": "12", "$device_model": "ThinkPad X1", "app_version": "2.3.4",
                       "app_build": "77", "ravu_platform": "Linux", "domain": "network", "level": "info"}})"));
}

TEST_F(WorkerTest, DetailPropertyOnlyForNonEmptyDetailsAndCutTo240Characters) {
    server.setDefaultStatus(500);
    start();
    configure(server.url());
    // "é" as e plus a combining accent: 3 bytes, one character.
    std::string accented;
    for (int i = 0; i < 300; ++i) accented += "e\u0301";
    record("info_event");
    record("empty_detail", Level::error, "");
    record("long_detail", Level::error, accented);
    settle();

    const auto queue = queueFile();
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_FALSE(queue[0]["properties"].contains("detail"));
    EXPECT_FALSE(queue[1]["properties"].contains("detail"));
    EXPECT_EQ(queue[2]["properties"]["detail"].get<std::string>(), accented.substr(0, 240 * 3));
    // The ring keeps details as given, the empty one included.
    const auto ring = recent(3);
    EXPECT_EQ(ring[1].detail, "");
    EXPECT_EQ(ring[2].detail, accented);
}

TEST_F(WorkerTest, NumbersWithoutAJsonFormAreLeftOutInsteadOfBlockingTheQueue) {
    server.setDefaultStatus(500);
    start();
    configure(server.url());
    record("measured", Level::info, std::nullopt, {{"ratio", std::numeric_limits<double>::quiet_NaN()}, {"kept", 0.5}});
    record("next");
    settle();
    const auto queue = queueFile();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_FALSE(queue[0]["properties"].contains("ratio"));
    EXPECT_EQ(queue[0]["properties"]["kept"], 0.5);
}

TEST_F(WorkerTest, OptOutOrEmptyKeyRecordsOnlyInTheRing) {
    start();
    configure(server.url());
    record("not_opted_in", Level::error, "x", {}, /*optIn=*/false);
    configure(server.url(), " \t\n ");  // blank after trimming: back to ring-only recording
    record("blank_key", Level::error, "x");
    settle();
    EXPECT_EQ(ringFile().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(cache / "posthog_queue.json"));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(WorkerTest, StateSurvivesARestart) {
    server.setDefaultStatus(500);
    start();
    configure(server.url());
    record("before_restart", Level::error, "kept");
    settle();
    worker.reset();

    start();
    const auto ring = recent(10);
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0].event, "before_restart");
    EXPECT_EQ(ring[0].detail, "kept");
    EXPECT_EQ(ring[0].timestamp.secondsSince2001, 794412429.25);
    // The queue came back too: the next configured flush sends it.
    server.setDefaultStatus(200);
    configure(server.url());
    worker->flush();
    settle();
    const auto sent = JsonValue::parse(server.waitForRequest(1).body);
    EXPECT_EQ(eventNames(sent["batch"]), std::vector<std::string>{"before_restart"});
    EXPECT_TRUE(queueFile().empty());
}

TEST_F(WorkerTest, OversizedFilesAreCutToCapacityButRewrittenOnlyAtTheNextChange) {
    writeQueueFile(300);
    JsonValue ring = JsonValue::array();
    for (int i = 0; i < 230; ++i) {
        ring.push_back({{"timestamp", i}, {"level", "info"}, {"domain", "d"}, {"event", "r" + std::to_string(i)}});
    }
    ASSERT_FALSE(writeFileAtomically(cache / "diagnostics_ring.json", ring.dump()));

    server.setDefaultStatus(500);
    start();
    const auto loaded = recent(1000);
    ASSERT_EQ(loaded.size(), 200u);
    EXPECT_EQ(loaded.front().event, "r30");
    EXPECT_EQ(queueFile().size(), 300u);  // loading writes nothing back
    EXPECT_EQ(ringFile().size(), 230u);

    configure(server.url());
    record("new");
    settle();
    const auto names = eventNames(queueFile());
    ASSERT_EQ(names.size(), 250u);
    EXPECT_EQ(names.front(), "e51");  // 300 loaded as e50..e299; one more drops e50
    EXPECT_EQ(names.back(), "new");
}

TEST_F(WorkerTest, UndecodableFilesGiveEmptyListsThatTheNextEventReplaces) {
    const std::string_view damagedRings[] = {
        "not json at all",
        R"({"event":"an object, not an array"})",
        R"([{"timestamp":1,"level":"info","domain":"d"}])",                    // no event
        R"([{"timestamp":1,"level":"INFO","domain":"d","event":"e"}])",        // unknown level
        R"([{"timestamp":"1","level":"info","domain":"d","event":"e"}])",      // date as text
        R"([{"timestamp":1,"level":"info","domain":"d","event":"e"}, null])",  // null element
    };
    for (const auto text : damagedRings) {
        ASSERT_FALSE(writeFileAtomically(cache / "diagnostics_ring.json", text));
        start();
        EXPECT_TRUE(recent(1000).empty()) << text;
        record("fresh");
        settle();
        EXPECT_EQ(eventNames(ringFile()), std::vector<std::string>{"fresh"}) << text;
        worker.reset();
    }
}

TEST_F(WorkerTest, UndecodableQueueFilesGiveAnEmptyQueue) {
    const std::string_view damagedQueues[] = {
        "[{]",
        R"([{"event":"e","distinct_id":"d","timestamp":"t"}])",                          // no properties
        R"([{"event":"e","distinct_id":"d","timestamp":"t","properties":{"p":{}}}])",    // object value
        R"([{"event":"e","distinct_id":"d","timestamp":"t","properties":{"p":null}}])",  // null value
        R"([{"event":"e","timestamp":"t","properties":{}}])",                            // no distinct_id
    };
    server.setDefaultStatus(500);
    for (const auto text : damagedQueues) {
        ASSERT_FALSE(writeFileAtomically(cache / "posthog_queue.json", text));
        start();
        configure(server.url());
        record("fresh");
        settle();
        EXPECT_EQ(eventNames(queueFile()), std::vector<std::string>{"fresh"}) << text;
        worker.reset();
    }
}

}  // namespace
}  // namespace ravu::testing
