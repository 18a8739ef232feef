#include <regex>

#include "WorkerFixture.h"

namespace ravu::testing {
namespace {

using Behaviour = LoopbackHttpServer::Behaviour;
using Level = RavuDiagnosticEntry::Level;

TEST_F(WorkerTest, UploadPostsTheBatchAsJson) {
    start();
    configure(server.url());
    record("mac_auth_frame_rejected", Level::error, "Decoding failed", {{"attempt", 2}});
    const auto request = server.waitForRequest(0);
    settle();

    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/batch/");
    EXPECT_EQ(request.headers.at("content-type"), "application/json");
    const auto body = JsonValue::parse(request.body);
    EXPECT_EQ(body.size(), 2u);
    EXPECT_EQ(body["api_key"], "phc_test_key");
    ASSERT_EQ(body["batch"].size(), 1u);
    const auto& event = body["batch"][0];
    EXPECT_EQ(event["event"], "mac_auth_frame_rejected");
    EXPECT_EQ(event["distinct_id"], "RAVU-TEST-0001");
    EXPECT_TRUE(std::regex_match(event["timestamp"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
    EXPECT_EQ(event["properties"]["attempt"], 2);
    EXPECT_EQ(event["properties"]["detail"], "Decoding failed");
    EXPECT_EQ(event["properties"]["level"], "error");
    EXPECT_TRUE(queueFile().empty());
}

TEST_F(WorkerTest, BatchPathIsJoinedToTheBaseWithOneSlash) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "/batch/"},
        {"/", "/batch/"},
        {"/ingest", "/ingest/batch/"},
        {"/ingest/", "/ingest/batch/"},
        {"/ingest?region=eu", "/ingest/batch/?region=eu"},
    };
    start();
    std::size_t sent = 0;
    for (const auto& [basePath, expected] : cases) {
        configure("  " + server.url(basePath) + "\n");  // surrounding white space is trimmed
        record("e", Level::error, "x");
        EXPECT_EQ(server.waitForRequest(sent++).path, expected) << basePath;
        settle();
    }
}

TEST_F(WorkerTest, OnlyASuccessfulAnswerRemovesTheBatch) {
    struct Case {
        const char* name;
        LoopbackHttpServer::Reply reply;
        bool removed;
    };
    const Case cases[] = {
        {"200", {Behaviour::answer, 200}, true},    {"204", {Behaviour::answer, 204}, true},
        {"299", {Behaviour::answer, 299}, true},    {"300", {Behaviour::answer, 300}, false},
        {"404", {Behaviour::answer, 404}, false},   {"500", {Behaviour::answer, 500}, false},
        {"hang-up", {Behaviour::hangUp, 0}, false},
    };
    std::size_t sent = 0;
    for (const auto& entry : cases) {
        writeQueueFile(3);
        const auto before = readWholeFile(cache / "posthog_queue.json");
        start();
        configure(server.url());
        server.pushReply(entry.reply);
        worker->flush();
        server.waitForRequest(sent++);
        settle();
        if (entry.removed) {
            EXPECT_TRUE(queueFile().empty()) << entry.name;
        } else {
            EXPECT_EQ(readWholeFile(cache / "posthog_queue.json"), before) << entry.name;  // not even rewritten
        }
        worker.reset();
    }
}

TEST_F(WorkerTest, NobodyListeningLeavesTheQueueAlone) {
    writeQueueFile(3);
    std::string unusedUrl;
    {
        LoopbackHttpServer closed;
        unusedUrl = closed.url();
    }
    start();
    configure(unusedUrl);
    worker->flush();
    settle();
    EXPECT_EQ(queueFile().size(), 3u);
}

TEST_F(WorkerTest, TenQueuedEventsOrAnErrorStartAnUpload) {
    start();
    configure(server.url());
    for (int i = 0; i < 9; ++i) record("i" + std::to_string(i));
    settle();
    EXPECT_EQ(server.requestCount(), 0u);

    record("i9");
    EXPECT_EQ(JsonValue::parse(server.waitForRequest(0).body)["batch"].size(), 10u);
    settle();
    EXPECT_TRUE(queueFile().empty());

    record("alone", Level::error, "x");
    const auto batch = JsonValue::parse(server.waitForRequest(1).body)["batch"];
    EXPECT_EQ(eventNames(batch), std::vector<std::string>{"alone"});
    settle();
}

TEST_F(WorkerTest, OneUploadSendsAtMost50OldestFirst) {
    writeQueueFile(120);
    start();
    configure(server.url());
    worker->flush();
    const auto names = eventNames(JsonValue::parse(server.waitForRequest(0).body)["batch"]);
    settle();
    ASSERT_EQ(names.size(), 50u);
    EXPECT_EQ(names.front(), "e0");
    EXPECT_EQ(names.back(), "e49");
    const auto left = eventNames(queueFile());
    ASSERT_EQ(left.size(), 70u);
    EXPECT_EQ(left.front(), "e50");
    EXPECT_EQ(server.requestCount(), 1u);  // the rest waits for the next trigger
}

TEST_F(WorkerTest, WhileAnUploadIsInFlightRecordingGoesOnAndNoSecondUploadStarts) {
    startHeldUpload(5);

    worker->flush();
    record("during_1");
    record("during_2", Level::error, "x");  // an error would start one, but one is in flight
    // The recording jobs ran although the answer has not come.
    EXPECT_EQ(recent(10).size(), 2u);
    server.release(200);
    settle();

    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(eventNames(queueFile()), (std::vector<std::string>{"during_1", "during_2"}));
}

TEST_F(WorkerTest, SuccessRemovesExactlyTheSentEventsAfterATrimDuringTheUpload) {
    // Its upload sends e0..e49.
    startHeldUpload(250);
    for (int i = 0; i < 10; ++i) record("n" + std::to_string(i));  // the queue is full: e0..e9 drop out
    EXPECT_EQ(recent(10).size(), 10u);
    server.release(200);
    settle();

    // e10..e49 were sent and are gone; nothing unsent was lost.
    const auto left = eventNames(queueFile());
    ASSERT_EQ(left.size(), 210u);
    EXPECT_EQ(left.front(), "e50");
    EXPECT_EQ(left[199], "e249");
    EXPECT_EQ(left.back(), "n9");
}

TEST_F(WorkerTest, ClearingTheQueueAbortsTheUploadInFlight) {
    writeQueueFile(5);
    server.pushReply({Behaviour::hold});
    start();
    configure(server.url());
    record("ring_only_survivor");
    worker->flush();
    server.waitForRequest(0);

    worker->clearQueue();
    EXPECT_TRUE(server.waitForHangUp());
    settle();
    EXPECT_TRUE(queueFile().empty());
    EXPECT_EQ(eventNames(ringFile()), std::vector<std::string>{"ring_only_survivor"});

    // The worker is free again: the next event uploads.
    record("after", Level::error, "x");
    EXPECT_EQ(eventNames(JsonValue::parse(server.waitForRequest(1).body)["batch"]), std::vector<std::string>{"after"});
    settle();
}

TEST_F(WorkerTest, ShutdownDuringAnUploadIsPromptAndKeepsTheQueue) {
    startHeldUpload(5);
    record("last_words");
    worker.reset();  // must return without the answer

    EXPECT_TRUE(server.waitForHangUp());
    EXPECT_EQ(queueFile().size(), 6u);  // the event submitted before shutdown was still written
}

TEST_F(WorkerTest, AnAnswerThatTakesTooLongCountsAsAFailure) {
    writeQueueFile(3);
    server.pushReply({Behaviour::hold});
    start(std::chrono::milliseconds(200));
    configure(server.url());
    worker->flush();
    EXPECT_TRUE(server.waitForHangUp());
    settle();
    EXPECT_EQ(queueFile().size(), 3u);
}

TEST_F(WorkerTest, AHostThatIsNotAUrlKeepsThePreviousOne) {
    start();
    configure(server.url("/first"));
    for (const char* notUrl : {"not a url", "", "   ", "127.0.0.1:80/no-scheme"}) configure(notUrl);
    record("e", Level::error, "x");
    EXPECT_EQ(server.waitForRequest(0).path, "/first/batch/");
    settle();
}

TEST_F(WorkerTest, RefusedUrlFailsWithoutSending) {
    writeQueueFile(2);
    start();
    configure("http://analytics.example.com");
    worker->flush();
    settle();
    EXPECT_EQ(queueFile().size(), 2u);
}

TEST(TelemetryCacheDirectory, LiesInTheUsersCacheFolder) {
    {
        ScopedEnvironment cacheHome("XDG_CACHE_HOME", "/base/cache");
        EXPECT_EQ(defaultTelemetryCacheDirectory(), std::filesystem::path("/base/cache/RavuTelemetry"));
    }
    ScopedEnvironment cacheHome("XDG_CACHE_HOME", std::nullopt);
    ScopedEnvironment home("HOME", "/home/tester");
    EXPECT_EQ(defaultTelemetryCacheDirectory(), std::filesystem::path("/home/tester/.cache/RavuTelemetry"));
}

}  // namespace
}  // namespace ravu::testing
