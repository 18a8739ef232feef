#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "core/support/AtomicFile.h"
#include "core/support/XdgFolders.h"
#include "telemetry/RavuTelemetry.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/ManualTelemetryClock.h"
#include "testing/TemporaryFolder.h"

namespace ravu::testing {

// 2026-03-05T14:07:09.250Z
inline const auto kReportNow = std::chrono::system_clock::time_point(std::chrono::milliseconds(1772719629250));

class FacadeTest : public ::testing::Test {
protected:
    FacadeTest() { clock.setNow(kReportNow); }

    PreferencesStore& preferences() {
        if (!m_preferences) m_preferences = std::make_unique<PreferencesStore>(folder / "config" / "defaults.json");
        return *m_preferences;
    }

    RavuTelemetry& start() {
        telemetry = std::make_unique<RavuTelemetry>(
            preferences(), RavuTelemetryOptions{.worker = {.cacheDirectory = folder / "cache",
                                                           .clock = &clock,
                                                           .fileWriteInterval = std::chrono::milliseconds(0)},
                                                .host = {.deviceModel = "ThinkPad X1", .osVersion = "12"}});
        return *telemetry;
    }

    // Ends this run and starts the next one, as a new process would, from the same files.
    RavuTelemetry& restart() {
        telemetry.reset();
        m_preferences.reset();
        return start();
    }

    void settle() {
        auto settled = std::make_shared<std::promise<void>>();
        auto future = settled->get_future();
        telemetry->afterPendingWork([settled] { settled->set_value(); });
        ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }

    std::string report(std::map<std::string, std::string> context = {}) {
        auto reply = std::make_shared<std::promise<std::string>>();
        auto future = reply->get_future();
        telemetry->exportDiagnosticReport(std::move(context), [reply](std::string text) { reply->set_value(text); });
        EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        return future.get();
    }

    std::vector<RavuDiagnosticEntry> recent(int limit) {
        auto reply = std::make_shared<std::promise<std::vector<RavuDiagnosticEntry>>>();
        auto future = reply->get_future();
        telemetry->recentDiagnostics(limit,
                                     [reply](std::vector<RavuDiagnosticEntry> entries) { reply->set_value(entries); });
        EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        return future.get();
    }

    JsonValue queueFile() const {
        const auto text = readWholeFile(folder / "cache" / "posthog_queue.json");
        return text ? JsonValue::parse(*text) : JsonValue();
    }

    TemporaryFolder folder;
    ManualTelemetryClock clock;
    LoopbackHttpServer server;

private:
    std::unique_ptr<PreferencesStore> m_preferences;

protected:
    std::unique_ptr<RavuTelemetry> telemetry;  // last: stopped first
};

}  // namespace ravu::testing
