// The whole capture -> convert -> H.264 path on an X display where a window moves, beside the
// command ffmpeg offers for the same job (x11grab, libx264 ultrafast/zerolatency, yuv420p, one
// encoder thread) on the same display and content. The time reported is CPU time per frame: of
// our whole process while the streamer captures, and of the ffmpeg process. Needs $DISPLAY with
// a 1920x1080 screen (scripts/with-xvfb gives one) and ffmpeg on PATH.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MovingDesktop.h"
#include "RatioReporter.h"
#include "StreamedFrames.h"
#include "platform/capture/X11ScreenCapture.h"

namespace {

using namespace ravu::bench;

constexpr int kFrames = 150;  // five seconds at 30 frames a second

bool readyToCapture(benchmark::State& state, const MovingDesktop& desktop) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no $DISPLAY: run through scripts/with-xvfb");
        return false;
    }
    if (!desktop.shown()) {
        state.SkipWithError("the moving desktop did not show");
        return false;
    }
    return true;
}

void capturePathThroughOurs(benchmark::State& state) {
    MovingDesktop desktop;
    if (!readyToCapture(state, desktop)) return;
    ravu::platform::X11ScreenCapture capture([] {
        return std::vector<ravu::Rect>{{0, 0, kDesktopWidth, kDesktopHeight}};
    });
    for (auto _ : state) {
        const auto perFrame = streamerCpuSecondsPerFrame(capture, kDesktopWidth, kFrames);
        if (!perFrame) return state.SkipWithError("the capture sent too few frames");
        state.SetIterationTime(*perFrame);
    }
}

void capturePathThroughFfmpeg(benchmark::State& state) {
    MovingDesktop desktop;
    if (!readyToCapture(state, desktop)) return;
    const std::string size = std::to_string(kDesktopWidth) + "x" + std::to_string(kDesktopHeight);
    for (auto _ : state) {
        const pid_t pid = spawn({"ffmpeg",
                                 "-nostdin",
                                 "-hide_banner",
                                 "-loglevel",
                                 "error",
                                 "-f",
                                 "x11grab",
                                 "-framerate",
                                 "30",
                                 "-video_size",
                                 size,
                                 "-i",
                                 std::getenv("DISPLAY"),
                                 "-frames:v",
                                 std::to_string(kFrames),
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
                                -1);
        double cpuSeconds = 0;
        if (!waitForCpuSeconds(pid, cpuSeconds)) {
            state.SkipWithError("ffmpeg did not run (is it installed?)");
            return;
        }
        state.SetIterationTime(cpuSeconds / kFrames);
    }
}

void perFrameOfCpu(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

BENCHMARK(capturePathThroughOurs)->Name("capturePath/ours")->Apply(perFrameOfCpu);
BENCHMARK(capturePathThroughFfmpeg)->Name("capturePath/reference")->Apply(perFrameOfCpu);

}  // namespace

int main(int argc, char** argv) {
    if (isDesktopAnimation(argc, argv)) animateDesktop();
    return ravu::bench::runWithRatios(argc, argv);
}
