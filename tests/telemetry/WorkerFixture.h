#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "core/support/AtomicFile.h"
#include "telemetry/RavuTelemetryWorker.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/ManualTelemetryClock.h"
#include "testing/TemporaryFolder.h"

namespace ravu::testing {

// 2026-03-05T14:07:09.250Z
inline const auto kFixedNow = std::chrono::system_clock::time_point(std::chrono::milliseconds(1772719629250));

// A worker on a temporary cache folder and a hand-moved clock, uploading to a loopback server.
class WorkerTest : public ::testing::Test {
protected:
    WorkerTest() { clock.setNow(kFixedNow); }

    // Files are written after every change unless a write interval is given.
    void start(std::chrono::milliseconds uploadTimeout = std::chrono::seconds(10),
               std::chrono::milliseconds fileWriteInterval = std::chrono::milliseconds(0)) {
        worker = std::make_unique<RavuTelemetryWorker>(TelemetryWorkerOptions{.cacheDirectory = cache.path(),
                                                                              .clock = &clock,
                                                                              .uploadTimeout = uploadTimeout,
                                                                              .fileWriteInterval = fileWriteInterval});
    }

    void configure(const std::string& host, const std::string& key = "phc_test_key") {
        worker->applyConfiguration(key, host, "2.3.4", "77", "Linux");
    }

    void record(const std::string& event, RavuDiagnosticEntry::Level level = RavuDiagnosticEntry::Level::info,
                std::optional<std::string> detail = std::nullopt, RavuTelemetryProperties properties = {},
                bool optIn = true) {
        worker->enqueue({.event = event,
                         .distinctID = "RAVU-TEST-0001",
                         .domain = "network",
                         .level = level,
                         .detail = std::move(detail),
                         .properties = std::move(properties),
                         .sendToPostHog = optIn,
                         .deviceModel = "ThinkPad X1",
                         .osVersion = "12"});
    }

    // Waits until the worker has run everything asked of it and no upload is in flight.
    void settle() {
        auto settled = std::make_shared<std::promise<void>>();
        auto future = settled->get_future();
        worker->afterPendingWork([settled] { settled->set_value(); });
        ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }

    std::vector<RavuDiagnosticEntry> recent(int limit) {
        auto reply = std::make_shared<std::promise<std::vector<RavuDiagnosticEntry>>>();
        auto future = reply->get_future();
        worker->recentEntries(limit, [reply](std::vector<RavuDiagnosticEntry> entries) { reply->set_value(entries); });
        EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        return future.get();
    }

    JsonValue fileJson(const char* name) const {
        const auto text = readWholeFile(cache / name);
        return text ? JsonValue::parse(*text) : JsonValue();
    }
    JsonValue queueFile() const { return fileJson("posthog_queue.json"); }
    JsonValue ringFile() const { return fileJson("diagnostics_ring.json"); }

    // A queue file of events "e0", "e1", ... as an earlier run left it.
    void writeQueueFile(int count) const {
        JsonValue list = JsonValue::array();
        for (int i = 0; i < count; ++i) {
            list.push_back({{"event", "e" + std::to_string(i)},
                            {"distinct_id", "RAVU-OLD0-0000"},
                            {"timestamp", "2026-01-01T00:00:00.000Z"},
                            {"properties", {{"n", i}}}});
        }
        ASSERT_FALSE(writeFileAtomically(cache / "posthog_queue.json", list.dump()));
    }

    // A queue of `queued` old events whose upload (of the oldest 50) the server holds unanswered.
    void startHeldUpload(int queued) {
        writeQueueFile(queued);
        server.pushReply({LoopbackHttpServer::Behaviour::hold});
        start();
        configure(server.url());
        worker->flush();
        server.waitForRequest(0);
    }

    static std::vector<std::string> eventNames(const JsonValue& list) {
        std::vector<std::string> names;
        for (const auto& event : list) names.push_back(event.at("event").get<std::string>());
        return names;
    }

    TemporaryFolder cache;
    ManualTelemetryClock clock;
    LoopbackHttpServer server;
    std::unique_ptr<RavuTelemetryWorker> worker;  // last: stopped before the server goes away
};

}  // namespace ravu::testing
