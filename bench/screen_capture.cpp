// The whole capture -> convert -> H.264 path on a 1920x1080 X display of its own where a window
// moves, beside the command ffmpeg offers for the same job (x11grab, libx264 ultrafast/zerolatency,
// yuv420p, one encoder thread) on the same display and content. Both sides are measured over the
// same steady window, once their first frames are out (so neither start-up counts): CPU time per
// frame, of our whole process while the streamer runs and of the ffmpeg process. Then the streamer
// on the same desktop standing still, whose CPU a second is put beside the moving desktop's.
// Needs ffmpeg on PATH.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "RatioReporter.h"
#include "companion/screen/ScreenStreamer.h"
#include "platform/capture/X11ScreenCapture.h"
#include "testing/PrivateXServer.h"
// Xlib last: its macros clash with Qt's names.
#include "MovingDesktop.h"

namespace {

using namespace ravu::bench;
using namespace std::chrono_literals;

constexpr int kWarmUpFrames = 30;
constexpr auto kWindow = 10s;

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU seconds another process has used so far (user and system).
double cpuSecondsOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));  // past the command's name
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
        if (i == 15) break;
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Frames counted as they come, waited for by number.
class FrameCount {
public:
    void add() {
        std::lock_guard lock(m_mutex);
        ++m_frames;
        m_changed.notify_all();
    }
    bool waitFor(long long frames) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 60s, [&] { return m_frames >= frames; });
    }
    long long now() {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long long m_frames = 0;
};

struct Window {
    double cpuSeconds = 0;
    long long frames = 0;
};

// `cpu` and `frames` read at the start and the end of the window, once the warm-up frames came.
template <class Cpu>
std::optional<Window> steadyWindow(FrameCount& count, Cpu cpu) {
    if (!count.waitFor(kWarmUpFrames)) return std::nullopt;
    const double cpuBefore = cpu();
    const long long framesBefore = count.now();
    std::this_thread::sleep_for(kWindow);
    return Window{cpu() - cpuBefore, count.now() - framesBefore};
}

double g_movingCpuPerSecond = 0;
double g_stillCpuPerSecond = 0;

std::optional<Window> streamerWindow(bool moving, benchmark::State& state) {
    const MovingDesktop desktop(moving);
    if (!desktop.shown()) {
        state.SkipWithError("the desktop did not show");
        return std::nullopt;
    }
    ravu::platform::X11ScreenCapture capture([] {
        return std::vector<ravu::Rect>{{0, 0, kDesktopWidth, kDesktopHeight}};
    });
    FrameCount count;
    ravu::ScreenStreamer streamer([&](const ravu::ScreenVideoFrame&) { count.add(); },
                                  [](const ravu::ScreenStreamStatus&) {}, capture);
    streamer.start({.maxWidth = kDesktopWidth, .fps = 30, .followCursorZoom = 1.0, .displayIndex = 0});
    // A still desktop gives its first picture and then a repeat a second: no warm-up to wait for.
    if (!moving && !count.waitFor(1)) return std::nullopt;
    if (!moving) {
        const double before = processCpuSeconds();
        const long long frames = count.now();
        std::this_thread::sleep_for(kWindow);
        return Window{processCpuSeconds() - before, count.now() - frames};
    }
    return steadyWindow(count, processCpuSeconds);
}

void capturePathThroughOurs(benchmark::State& state) {
    for (auto _ : state) {
        const auto window = streamerWindow(true, state);
        if (!window || window->frames == 0) return state.SkipWithError("no frames came");
        g_movingCpuPerSecond = window->cpuSeconds / std::chrono::duration<double>(kWindow).count();
        state.SetIterationTime(window->cpuSeconds / double(window->frames));
        state.counters["frames"] = double(window->frames);
    }
}

void capturePathThroughFfmpeg(benchmark::State& state) {
    const MovingDesktop desktop;
    if (!desktop.shown()) return state.SkipWithError("the desktop did not show");
    const std::string size = std::to_string(kDesktopWidth) + "x" + std::to_string(kDesktopHeight);
    for (auto _ : state) {
        int progress[2];
        if (::pipe(progress) != 0) return state.SkipWithError("no pipe");
        // Frames as ffmpeg reports them on its progress output ("frame=N" lines).
        const pid_t pid = spawn({"ffmpeg",
                                 "-nostdin",
                                 "-hide_banner",
                                 "-loglevel",
                                 "error",
                                 "-progress",
                                 "pipe:1",
                                 "-stats_period",
                                 "0.1",
                                 "-f",
                                 "x11grab",
                                 "-framerate",
                                 "30",
                                 "-video_size",
                                 size,
                                 "-i",
                                 std::getenv("DISPLAY"),
                                 "-c:v",
                                 "libx264",
                                 "-preset",
                                 "ultrafast",
                                 "-tune",
                                 "zerolatency",
                                 "-pix_fmt",
                                 "yuv420p",
                                 "-threads",
                                 "1",
                                 "-f",
                                 "null",
                                 "-"},
                                progress[1]);
        ::close(progress[1]);
        if (pid <= 0) {
            ::close(progress[0]);
            return state.SkipWithError("ffmpeg did not run (is it installed?)");
        }
        FrameCount count;
        std::atomic<long long> reported{0};
        std::thread reader([&] {
            FILE* lines = ::fdopen(progress[0], "r");
            char line[256];
            while (std::fgets(line, sizeof line, lines)) {
                if (std::strncmp(line, "frame=", 6) != 0) continue;
                const long long frames = std::atoll(line + 6);
                while (reported < frames) {
                    ++reported;
                    count.add();
                }
            }
            std::fclose(lines);
        });
        const auto window = steadyWindow(count, [pid] { return cpuSecondsOf(pid); });
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        reader.join();
        if (!window || window->frames == 0) return state.SkipWithError("ffmpeg gave no frames");
        state.SetIterationTime(window->cpuSeconds / double(window->frames));
        state.counters["frames"] = double(window->frames);
    }
}

// The same streamer with nothing moving: CPU a second, beside the moving desktop's.
void stillScreenThroughOurs(benchmark::State& state) {
    for (auto _ : state) {
        const auto window = streamerWindow(false, state);
        if (!window) return state.SkipWithError("no frames came");
        g_stillCpuPerSecond = window->cpuSeconds / std::chrono::duration<double>(kWindow).count();
        state.SetIterationTime(g_stillCpuPerSecond);
        state.counters["frames"] = double(window->frames);
    }
}

void ofCpu(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

BENCHMARK(capturePathThroughOurs)->Name("capturePath/ours")->Apply(ofCpu);
BENCHMARK(capturePathThroughFfmpeg)->Name("capturePath/reference")->Apply(ofCpu);
BENCHMARK(stillScreenThroughOurs)->Name("stillScreen/cpuPerSecond")->Apply(ofCpu);

}  // namespace

int main(int argc, char** argv) {
    if (isDesktopAnimation(argc, argv)) animateDesktop(argv[1]);
    const ravu::testing::PrivateXServer xserver;
    if (!xserver.started()) {
        std::fprintf(stderr, "could not start a private Xvfb\n");
        return 1;
    }
    xserver.exportDisplay();
    const int result = runWithRatios(argc, argv);
    if (g_movingCpuPerSecond > 0) {
        std::printf("still / moving 1080p screen, CPU a second: %.4f s vs %.4f s, ratio %.3f (goal under 0.10)\n",
                    g_stillCpuPerSecond, g_movingCpuPerSecond, g_stillCpuPerSecond / g_movingCpuPerSecond);
    }
    return result;
}
