// The Wayland path through the desktop portal, on the desktop bench/run-on-wayland.sh brings up
// (headless mutter, PipeWire, the portal; it answers the portal's dialog as a user would):
// - capturePath: CPU time per frame of this whole process while the streamer captures and
//   encodes the portal's PipeWire stream of a window that changes colour 60 times a second, beside
//   GStreamer's pipewiresrc with its converter feeding ffmpeg's libx264 (ultrafast, zerolatency,
//   one thread) on the same stream (the CPU of both processes);
// - pointerLatency: wall time from a pointer-move datagram sent to a real server on loopback
//   (which posts through the portal backend) to the window's motion event, beside the portal's
//   NotifyPointerMotion called straight on the same session.
// The window reports its events through the FIFO named by RAVU_BENCH_WINDOW_EVENTS.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "RatioReporter.h"
#include "ServerBenchSetup.h"
#include "StreamedFrames.h"
#include "companion/screen/ScreenStreamer.h"
#include "core/protocol/RavuDatagram.h"
#include "core/support/PreferencesStore.h"
#include "platform/capture/PortalScreenCapture.h"
#include "platform/events/PortalEventSink.h"
#include "platform/portal/PortalDesktop.h"

namespace {

constexpr int kFrames = 150;  // five seconds at 30 frames a second
constexpr int kWidth = 1280;
constexpr int kHeight = 800;

ravu::platform::PortalDesktop* g_desktop = nullptr;
int g_windowEvents = -1;  // the FIFO's reading end
std::string g_pending;    // what came after the last whole line

// The next line the window wrote that starts with `prefix`, the Qt loop running meanwhile.
bool awaitWindowLine(const std::string& prefix, int milliseconds = 5000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        for (std::size_t end = g_pending.find('\n'); end != std::string::npos; end = g_pending.find('\n')) {
            const std::string line = g_pending.substr(0, end);
            g_pending.erase(0, end + 1);
            if (line.rfind(prefix, 0) == 0) return true;
        }
        pollfd ready{g_windowEvents, POLLIN, 0};
        if (::poll(&ready, 1, 1) > 0) {
            char chunk[4096];
            const ssize_t got = ::read(g_windowEvents, chunk, sizeof chunk);
            if (got > 0) g_pending.append(chunk, static_cast<std::size_t>(got));
        }
        QCoreApplication::processEvents();
    }
    return false;
}

QDBusMessage portalCall(const char* method, const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        method == std::string("OpenPipeWireRemote") ? QStringLiteral("org.freedesktop.portal.ScreenCast")
                                                    : QStringLiteral("org.freedesktop.portal.RemoteDesktop"),
        QString::fromLatin1(method));
    QList<QVariant> all{QVariant::fromValue(QDBusObjectPath(g_desktop->portal().sessionHandle())), QVariantMap()};
    all.append(arguments);
    call.setArguments(all);
    return call;
}

void capturePathThroughOurs(benchmark::State& state) {
    ravu::platform::PortalScreenCapture capture(g_desktop->portal(), g_desktop->displays(), g_desktop->pointer());
    for (auto _ : state) {
        const auto perFrame = ravu::bench::streamerCpuSecondsPerFrame(capture, kWidth, kFrames);
        if (!perFrame) return state.SkipWithError("the portal's stream sent too few frames");
        state.SetIterationTime(*perFrame);
    }
}

// A PipeWire connection of its own for the reference: one descriptor carries one client.
void capturePathThroughGStreamerAndFfmpeg(benchmark::State& state) {
    const std::uint32_t node = g_desktop->portal().grant().streams.at(0).node;
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    for (auto _ : state) {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(portalCall("OpenPipeWireRemote", {}));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            state.SkipWithError("the portal gave no PipeWire connection");
            return;
        }
        const int remote = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst()).fileDescriptor();
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return state.SkipWithError("no pipe");
        const std::string caps =
            "video/x-raw,format=I420,width=" + std::to_string(kWidth) + ",height=" + std::to_string(kHeight);
        const pid_t gst = ravu::bench::spawn(
            {"gst-launch-1.0", "-q", "pipewiresrc", "fd=3", "path=" + std::to_string(node),
             "num-buffers=" + std::to_string(kFrames), "!", "videoconvert", "!", caps, "!", "fdsink", "fd=1"},
            {.stdoutFd = pipeEnds[1], .fd3 = remote});
        ::close(pipeEnds[1]);
        const pid_t ffmpeg = ravu::bench::spawn(
            {"ffmpeg",    "-nostdin", "-hide_banner", "-loglevel", "error", "-f",     "rawvideo", "-pix_fmt", "yuv420p",
             "-s",        size,       "-r",           "30",        "-i",    "pipe:0", "-c:v",     "libx264",  "-preset",
             "ultrafast", "-tune",    "zerolatency",  "-threads",  "1",     "-f",     "null",     "-"},
            {.stdinFd = pipeEnds[0]});
        ::close(pipeEnds[0]);
        double gstCpu = 0;
        double ffmpegCpu = 0;
        const bool ran = ravu::bench::waitForCpuSeconds(gst, gstCpu);
        if (!ravu::bench::waitForCpuSeconds(ffmpeg, ffmpegCpu) || !ran) {
            return state.SkipWithError("gst-launch-1.0 or ffmpeg did not run");
        }
        state.SetIterationTime((gstCpu + ffmpegCpu) / kFrames);
    }
}

// Back and forth, so the pointer stays on the window; every move is one the window reports.
void pointerLatencyThroughOurs(benchmark::State& state) {
    ravu::platform::PortalEventSink events(g_desktop->portal(), g_desktop->displays(), g_desktop->keymap(),
                                           g_desktop->pointer());
    ravu::bench::ServerBench bench({}, &events);
    const ravu::RavuCipher cipher(bench.secret());
    const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const auto address = ravu::bench::ServerBench::loopback(bench.server->udpPort());
    ::connect(udp, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const auto send = [&](float dx) {
        const ravu::Bytes box = cipher.seal(ravu::RavuDatagram::pointerMove(dx, 0).encode());
        ::send(udp, box.data(), box.size(), 0);
    };
    send(5);
    awaitWindowLine("MOTION", 1000);  // the first motion of a new pointer may be lost
    float dx = -5;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        send(dx);
        if (!awaitWindowLine("MOTION")) return state.SkipWithError("the window saw no motion");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        dx = -dx;
    }
    ::close(udp);
}

void pointerLatencyThroughThePortal(benchmark::State& state) {
    double dx = 5;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QDBusConnection::sessionBus().call(portalCall("NotifyPointerMotion", {dx, 0.0}));
        if (!awaitWindowLine("MOTION")) return state.SkipWithError("the window saw no motion");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        dx = -dx;
    }
}

void perFrameOfCpu(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}
void perEvent(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);
}

BENCHMARK(capturePathThroughOurs)->Name("capturePath/ours")->Apply(perFrameOfCpu);
BENCHMARK(capturePathThroughGStreamerAndFfmpeg)->Name("capturePath/reference")->Apply(perFrameOfCpu);
BENCHMARK(pointerLatencyThroughOurs)->Name("pointerLatency/ours")->Apply(perEvent);
BENCHMARK(pointerLatencyThroughThePortal)->Name("pointerLatency/reference")->Apply(perEvent);

// The session with both granted, or why not.
bool startSession(ravu::platform::PortalDesktop& desktop) {
    desktop.portal().ask(ravu::platform::RemoteDesktopPortal::Ask::alsoWhenIncomplete);
    std::fprintf(stderr, "asking the desktop\n");
    const QDeadlineTimer deadline(60000);
    while (desktop.portal().isAsking() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const ravu::platform::PortalGrant grant = desktop.portal().grant();
    return grant.controlsInput() && grant.sharesScreen();
}

}  // namespace

int main(int argc, char** argv) {
    const char* events = std::getenv("RAVU_BENCH_WINDOW_EVENTS");
    if (!events) {
        std::fprintf(stderr, "run through bench/run-on-wayland.sh\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    g_windowEvents = ::open(events, O_RDONLY | O_CLOEXEC);
    if (g_windowEvents < 0 || !awaitWindowLine("MAPPED", 20000)) {
        std::fprintf(stderr, "the window did not show\n");
        return 1;
    }
    char preferencesFile[] = "/tmp/ravu-bench-portal-XXXXXX";
    const int preferencesFd = ::mkstemp(preferencesFile);
    if (preferencesFd >= 0) ::close(preferencesFd);
    ravu::PreferencesStore preferences(preferencesFile);
    ravu::platform::PortalDesktop desktop(QDBusConnection::sessionBus(), preferences);
    g_desktop = &desktop;
    const bool started = startSession(desktop);
    ::unlink(preferencesFile);
    if (!started) {
        std::fprintf(stderr, "the desktop did not allow control and screen sharing\n");
        return 1;
    }
    return ravu::bench::runWithRatios(argc, argv);
}
