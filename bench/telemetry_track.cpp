// Cost of one `track` call on the caller's thread (it only hands a job to the worker), and for
// comparison the worker's own cost of taking one event into the ring and writing its file.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <future>

#include "core/support/PreferencesStore.h"
#include "telemetry/RavuTelemetry.h"

namespace {

struct BenchFolder {
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ravu-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~BenchFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

void waitForWorker(ravu::RavuTelemetry& telemetry) {
    std::promise<void> done;
    telemetry.afterPendingWork([&done] { done.set_value(); });
    done.get_future().wait();
}

ravu::RavuTelemetryOptions optionsIn(const BenchFolder& folder) {
    return {.worker = {.cacheDirectory = folder.path / "cache"}, .host = {.deviceModel = "Bench", .osVersion = "12"}};
}

// Telemetry in a folder of its own with a full ring, so the worker writes the largest file for
// every event.
struct FullRingTelemetry {
    FullRingTelemetry() {
        for (int i = 0; i < 200; ++i) telemetry.track("warm_up", "bench");
        waitForWorker(telemetry);
    }
    BenchFolder folder;
    ravu::PreferencesStore preferences{folder.path / "defaults.json"};
    ravu::RavuTelemetry telemetry{preferences, optionsIn(folder)};
};

void BM_TrackOnCallerThread(benchmark::State& state) {
    FullRingTelemetry bench;
    auto& telemetry = bench.telemetry;
    for (auto _ : state) {
        telemetry.track("mac_client_connected", "network",
                        {{"client_platform", "iPhone"}, {"transport", "wireless"}, {"accessibility_granted", true}});
    }
    waitForWorker(telemetry);  // after the timed loop: the worker's backlog is not the caller's cost
}
// Bounded, so the worker's backlog (one file write per event) drains in seconds.
BENCHMARK(BM_TrackOnCallerThread)->Iterations(5000)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_WorkerRecordsOneEvent(benchmark::State& state) {
    FullRingTelemetry bench;
    auto& telemetry = bench.telemetry;
    for (auto _ : state) {
        telemetry.track("mac_client_connected", "network", {{"client_platform", "iPhone"}});
        waitForWorker(telemetry);
    }
}
BENCHMARK(BM_WorkerRecordsOneEvent)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
