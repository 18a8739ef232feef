// Cost of one `track` call on the caller's thread (it only hands a job to the worker), and for
// comparison the worker's own cost of taking one event into the ring and writing its file; and
// the time a worker with a backlog of 20,000 events takes to shut down, beside the least that
// shutdown must do (writing both full files once with the JSON library).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
// Its thread only waits for the worker: wall time, and the CPU time of the whole process.
BENCHMARK(BM_WorkerRecordsOneEvent)->Iterations(500)->UseRealTime()->MeasureProcessCPUTime();

ravu::TelemetryEventRecord rejectedFrame(int attempt) {
    return {.event = "mac_auth_frame_rejected",
            .distinctID = "RAVU-BENCH-0001",
            .domain = "network",
            .level = ravu::RavuDiagnosticEntry::Level::error,
            .detail = "Decoding failed",
            .properties = {{"attempt", attempt}, {"transport", "wireless"}},
            .sendToPostHog = true,
            .deviceModel = "Bench",
            .osVersion = "12.0.0"};
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The two files at capacity, encoded by nlohmann_json and written with a plain stream.
double secondsToWriteBothFilesRaw(const std::filesystem::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    nlohmann::json ring = nlohmann::json::array();
    nlohmann::json queue = nlohmann::json::array();
    for (int i = 0; i < 250; ++i) {
        const auto event = rejectedFrame(i);
        if (i < 200) {
            ring.push_back({{"timestamp", 794412429.25 + i},
                            {"level", "error"},
                            {"domain", event.domain},
                            {"event", event.event},
                            {"detail", *event.detail}});
        }
        queue.push_back({{"event", event.event},
                         {"distinct_id", event.distinctID},
                         {"timestamp", "2026-03-05T14:07:09.250Z"},
                         {"properties", {{"attempt", i}, {"transport", "wireless"}, {"level", "error"}}}});
    }
    std::ofstream(folder / "raw_ring.json") << ring.dump();
    std::ofstream(folder / "raw_queue.json") << queue.dump();
    return secondsSince(start);
}

void BM_ShutdownWithABacklogOf20000Events(benchmark::State& state) {
    double ours = 0;
    double reference = 0;
    for (auto _ : state) {
        BenchFolder folder;
        auto worker =
            std::make_unique<ravu::RavuTelemetryWorker>(ravu::TelemetryWorkerOptions{.cacheDirectory = folder.path});
        // Nothing listens there: each upload is refused at once and the events stay queued.
        worker->applyConfiguration("phc_bench", "http://127.0.0.1:9", "1", "1", "Linux");
        std::promise<void> release;
        worker->submit([future = release.get_future().share()] { future.wait(); });
        for (int i = 0; i < 20'000; ++i) worker->enqueue(rejectedFrame(i));
        const auto start = std::chrono::steady_clock::now();
        release.set_value();
        worker.reset();
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        ours += seconds;
        reference += secondsToWriteBothFilesRaw(folder.path);
    }
    state.counters["reference_ms"] = reference * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / reference;
}
BENCHMARK(BM_ShutdownWithABacklogOf20000Events)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
