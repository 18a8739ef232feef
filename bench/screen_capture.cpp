// The whole capture -> convert -> H.264 path on an X display where a window moves, beside the
// command ffmpeg offers for the same job (x11grab, libx264 ultrafast/zerolatency, yuv420p, one
// encoder thread) on the same display and content. The time reported is CPU time per frame: of
// our whole process while the streamer captures, and of the ffmpeg process. Needs $DISPLAY with
// a 1920x1080 screen (scripts/with-xvfb gives one) and ffmpeg on PATH.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "DesktopPictures.h"
#include "RatioReporter.h"
#include "companion/screen/MacScreenStreamer.h"
#include "platform/capture/X11ScreenCapture.h"

extern char** environ;

namespace {

using namespace ravu::bench;

constexpr int kFrames = 150;  // five seconds at 30 frames a second
constexpr char kAnimateFlag[] = "--animate-desktop";

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

Pixmap pixmapOf(Display* display, const std::vector<std::uint8_t>& bgrx, int width, int height) {
    const int screen = DefaultScreen(display);
    Pixmap pixmap = XCreatePixmap(display, RootWindow(display, screen), width, height, 24);
    XImage* image =
        XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                     const_cast<char*>(reinterpret_cast<const char*>(bgrx.data())), width, height, 32, width * 4);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, width, height);
    XFreeGC(display, gc);
    image->data = nullptr;  // the pixels are not the image's to free
    XDestroyImage(image);
    return pixmap;
}

Window windowWith(Display* display, Window parent, Pixmap background, int x, int y, int width, int height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = background;
    const Window window =
        XCreateWindow(display, parent, x, y, width, height, 0, 24, InputOutput,
                      DefaultVisual(display, DefaultScreen(display)), CWOverrideRedirect | CWBackPixmap, &attributes);
    XMapRaised(display, window);
    return window;
}

// The desktop both sides capture, in a process of its own: a full-screen background and a
// 600x400 window moving 30 times a second. Tells its parent once it shows, through stdout.
[[noreturn]] void animateDesktop() {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    Display* display = XOpenDisplay(nullptr);
    if (!display) std::_Exit(1);
    const Window root = DefaultRootWindow(display);
    const Window desktop =
        windowWith(display, root, pixmapOf(display, desktopBackground(), kDesktopWidth, kDesktopHeight), 0, 0,
                   kDesktopWidth, kDesktopHeight);
    std::vector<std::uint8_t> pattern(600 * 400 * 4);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 600; ++x) movingWindowPixel(&pattern[(static_cast<std::size_t>(y) * 600 + x) * 4], x, y);
    }
    const Window moving = windowWith(display, desktop, pixmapOf(display, pattern, 600, 400), 200, 300, 600, 400);
    XSync(display, False);
    if (::write(STDOUT_FILENO, "1", 1) != 1) std::_Exit(1);
    int x = 200, y = 300, dx = 20, dy = 6;
    for (;;) {
        if (x + dx < 0 || x + dx + 600 > kDesktopWidth) dx = -dx;
        if (y + dy < 0 || y + dy + 400 > kDesktopHeight) dy = -dy;
        x += dx;
        y += dy;
        XMoveWindow(display, moving, x, y);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
}

pid_t spawn(const std::vector<std::string>& arguments, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The animating process for the length of one benchmark.
class MovingDesktop {
public:
    MovingDesktop() {
        int ends[2];
        if (::pipe(ends) != 0) return;
        m_pid = spawn({"/proc/self/exe", kAnimateFlag}, ends[1]);
        ::close(ends[1]);
        char shown = 0;
        m_shown = m_pid > 0 && ::read(ends[0], &shown, 1) == 1;
        ::close(ends[0]);
    }
    ~MovingDesktop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    bool shown() const { return m_shown; }

private:
    pid_t m_pid = -1;
    bool m_shown = false;
};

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
        std::mutex mutex;
        std::condition_variable counted;
        int frames = 0;
        const double before = processCpuSeconds();
        {
            ravu::MacScreenStreamer streamer(
                [&](const ravu::ScreenVideoFrame&) {
                    std::lock_guard lock(mutex);
                    ++frames;
                    counted.notify_all();
                },
                [](const ravu::ScreenStreamStatus&) {}, capture);
            streamer.start({.maxWidth = kDesktopWidth, .fps = 30, .followCursorZoom = 1.0, .displayIndex = 0});
            std::unique_lock lock(mutex);
            counted.wait(lock, [&] { return frames >= kFrames; });
        }
        state.SetIterationTime((processCpuSeconds() - before) / frames);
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
        int status = 0;
        rusage usage{};
        if (pid <= 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ffmpeg did not run (is it installed?)");
            return;
        }
        const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        state.SetIterationTime((seconds(usage.ru_utime) + seconds(usage.ru_stime)) / kFrames);
    }
}

void perFrameOfCpu(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

BENCHMARK(capturePathThroughOurs)->Name("capturePath/ours")->Apply(perFrameOfCpu);
BENCHMARK(capturePathThroughFfmpeg)->Name("capturePath/reference")->Apply(perFrameOfCpu);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kAnimateFlag) == 0) animateDesktop();
    return ravu::bench::runWithRatios(argc, argv);
}
