// A settings storm, as a slider dragged on a phone makes it: the main thread's time per
// assignment of the server's settings (applied to the injector, re-evaluated for keep-awake, sent
// to the sessions, saved), against
// the reference, one durable atomic write of the same record, which each assignment cost before
// the saves were coalesced on the disk thread. "files_written" counts the writes that reached the
// disk per assignment.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include "RatioReporter.h"
#include "ServerBenchSetup.h"
#include "core/support/JsonCoding.h"

namespace {

using ravu::bench::ServerBench;

ino_t inodeOf(const std::filesystem::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

ravu::ControlSettings withSpeed(ravu::ControlSettings settings, double speed) {
    settings.pointerSpeed = speed;
    settings.matchMacTrackpadPrefs = false;
    return settings;
}

// Each assignment changes the record; the file is looked at after each one, so that a write (a
// new inode: every atomic write replaces the file) is counted once.
void settingsStorm(benchmark::State& state) {
    ravu::bench::application();
    ServerBench bench;
    const auto file = bench.options.supportFolder / "settings.json";
    const ravu::ControlSettings base = bench.server->settings();
    double speed = 1.0;
    std::int64_t written = 0;
    ino_t last = inodeOf(file);
    for (auto _ : state) {
        speed = speed >= 3.0 ? 1.0 : speed + 0.01;
        bench.server->setSettings(withSpeed(base, speed));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.PauseTiming();
        if (const ino_t now = inodeOf(file); now != last) {
            ++written;
            last = now;
        }
        state.ResumeTiming();
    }
    bench.server->stop();
    state.counters["files_written"] =
        benchmark::Counter(static_cast<double>(written), benchmark::Counter::kAvgIterations);
}
BENCHMARK(settingsStorm)->Name("settings_storm/ours")->MinTime(2.0)->UseRealTime();

void writeEachRecord(benchmark::State& state) {
    ravu::testing::TemporaryFolder folder;
    const ravu::ControlSettings base = ravu::ControlSettings::defaults();
    double speed = 1.0;
    for (auto _ : state) {
        speed = speed >= 3.0 ? 1.0 : speed + 0.01;
        if (ravu::writeFileAtomically(folder / "settings.json", ravu::encodeJsonText(withSpeed(base, speed)))) {
            state.SkipWithError("the write failed");
        }
    }
}
BENCHMARK(writeEachRecord)->Name("settings_storm/reference")->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return ravu::bench::runWithRatios(argc, argv); }
