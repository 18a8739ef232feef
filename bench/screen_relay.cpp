// Watching the screen end to end, on a private 1920x1080 X screen showing the moving desktop of
// the screen benchmarks: from the capture of a picture (the capture's own timestamp) to the last byte
// of its "screenFrame" read by a client on loopback, through the host's server, its relay,
// sealing and the session's socket. Beside it, in the same run and on the same screen, the
// streamer alone: from the capture to the frame in the streamer's callback. Both capture at up
// to 60 pictures a second on libx264; the ratios printed at the end are the relay's over the
// streamer's.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "FrameStreams.h"
#include "ServerBenchSetup.h"
#include "companion/screen/ScreenStreamer.h"
#include "platform/capture/X11ScreenCapture.h"
#include "testing/PrivateXServer.h"
// Xlib last: its macros clash with Qt's names.
#include "MovingDesktop.h"

namespace {

using Clock = std::chrono::steady_clock;
using Microseconds = std::chrono::microseconds;

constexpr ravu::Rect kScreen{0, 0, 1920, 1080};
constexpr ravu::ScreenStreamConfig kConfig{1920, 60, 1.0, 0};
constexpr std::size_t kWarmUpFrames = 30;
constexpr std::size_t kMeasuredFrames = 600;

Microseconds now() { return std::chrono::duration_cast<Microseconds>(Clock::now().time_since_epoch()); }

// libx264 that notes the capture time of every picture it hands out a frame for, in frame order:
// the n-th entry belongs to the frame of sequence n.
class TimedEncoder final : public ravu::platform::H264Encoder {
public:
    TimedEncoder(std::unique_ptr<ravu::platform::H264Encoder> inner, std::vector<Microseconds>& captured,
                 std::mutex& mutex)
        : m_inner(std::move(inner)), m_captured(captured), m_mutex(mutex) {}

    std::string_view name() const override { return m_inner->name(); }
    void encode(const ravu::platform::TimedPicture& picture, bool forceKeyFrame, OutputHandler handler) override {
        m_inner->encode(
            picture, forceKeyFrame,
            [this, at = picture.timestamp, handler = std::move(handler)](ravu::platform::EncodedVideoFrame f) {
                if (!f.avccData.empty()) {
                    std::lock_guard lock(m_mutex);
                    m_captured.push_back(at);
                }
                handler(std::move(f));
            });
    }
    void invalidate() override { m_inner->invalidate(); }

private:
    std::unique_ptr<ravu::platform::H264Encoder> m_inner;
    std::vector<Microseconds>& m_captured;
    std::mutex& m_mutex;
};

// Capture times by sequence, and arrival times of frames by sequence, for one run.
struct Timeline {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Microseconds> captured;
    std::vector<std::pair<std::uint64_t, Microseconds>> arrived;

    ravu::ScreenStreamer::EncoderFactory encoders() {
        return [this](const ravu::platform::H264EncoderSettings& settings)
                   -> ravu::platform::Result<std::unique_ptr<ravu::platform::H264Encoder>> {
            auto encoder = ravu::platform::createH264Encoder(settings, {"/nonexistent"});
            if (!encoder) return encoder.error();
            return std::unique_ptr<ravu::platform::H264Encoder>(
                std::make_unique<TimedEncoder>(std::move(encoder.value()), captured, mutex));
        };
    }
    void arrive(std::uint64_t sequence, Microseconds at) {
        std::lock_guard lock(mutex);
        arrived.emplace_back(sequence, at);
        changed.notify_all();
    }
    std::size_t arrivals() {
        std::lock_guard lock(mutex);
        return arrived.size();
    }

    // Median and 99th percentile of capture-to-arrival, in ms, and frames a second, over the
    // frames after the warm-up.
    void report(benchmark::State& state, double& medianOut, double& fpsOut) {
        std::lock_guard lock(mutex);
        std::vector<double> latencies;
        Microseconds first{0};
        Microseconds last{0};
        for (std::size_t i = kWarmUpFrames; i < arrived.size(); ++i) {
            const auto [sequence, at] = arrived[i];
            if (sequence == 0 || sequence > captured.size()) continue;
            latencies.push_back(double((at - captured[sequence - 1]).count()) / 1000);
            if (first.count() == 0) first = at;
            last = at;
        }
        if (latencies.size() < 2) {
            state.SkipWithError("too few frames");
            return;
        }
        std::sort(latencies.begin(), latencies.end());
        medianOut = latencies[latencies.size() / 2];
        fpsOut = double(latencies.size() - 1) / (double((last - first).count()) / 1e6);
        state.counters["latency_median_ms"] = medianOut;
        state.counters["latency_p99_ms"] = latencies[latencies.size() * 99 / 100];
        state.counters["fps"] = fpsOut;
        state.counters["frames"] = double(latencies.size());
    }
};

ravu::testing::PrivateXServer* g_xserver = nullptr;
// One entry per repetition.
std::vector<double> g_streamerMedians;
std::vector<double> g_streamerFps;
std::vector<double> g_relayMedians;
std::vector<double> g_relayFps;

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void keep(std::vector<double>& medians, std::vector<double>& fps, double median, double framesPerSecond) {
    if (median <= 0) return;
    medians.push_back(median);
    fps.push_back(framesPerSecond);
}

void BM_StreamerAlone(benchmark::State& state) {
    Timeline timeline;
    ravu::platform::X11ScreenCapture capture([] { return std::vector{kScreen}; }, g_xserver->name());
    for (auto _ : state) {
        ravu::ScreenStreamer streamer(
            [&](const ravu::ScreenVideoFrame& frame) { timeline.arrive(frame.sequence, now()); },
            [](const ravu::ScreenStreamStatus&) {}, capture, timeline.encoders());
        streamer.start(kConfig);
        std::unique_lock lock(timeline.mutex);
        timeline.changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return timeline.arrived.size() >= kWarmUpFrames + kMeasuredFrames; });
    }
    double median = 0;
    double fps = 0;
    timeline.report(state, median, fps);
    keep(g_streamerMedians, g_streamerFps, median, fps);
}
BENCHMARK(BM_StreamerAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

// A client of the host's server, reading on a thread of its own with blocking reads; the frames
// are opened once the run is over, so reading is all it does meanwhile.
class WatchingClient {
public:
    WatchingClient(std::uint16_t port, ravu::ByteView secret) : m_cipher(secret) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~WatchingClient() {
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_reader.joinable()) m_reader.join();
        ::close(m_fd);
    }

    // Asks for the stream; `enough` is told to quit once `frames` frames have come.
    bool watch(const ravu::ScreenStreamConfig& config, std::size_t frames, QEventLoop& enough) {
        if (!m_connected) return false;
        m_wanted = frames;
        m_enough = &enough;
        const ravu::Bytes frame = ravu::RavuFrameCodec::encode(ravu::msg::ScreenStart{config}, m_cipher);
        if (!ravu::bench::writeAll(m_fd, frame.data(), frame.size())) return false;
        m_reader = std::thread([this] { read(); });
        return true;
    }
    // Sequence and arrival of every frame received, in order.
    void reportTo(Timeline& timeline) {
        std::lock_guard lock(m_mutex);
        for (const auto& [at, body] : m_bodies) {
            const auto message = ravu::RavuFrameCodec::decodePayload(body, m_cipher);
            if (const auto* frame = std::get_if<ravu::msg::ScreenFrame>(&message)) {
                timeline.arrive(frame->payload.sequence, at);
            }
        }
    }

private:
    void read() {
        for (;;) {
            std::uint8_t header[4];
            if (!ravu::bench::readExactly(m_fd, header, 4)) return;
            ravu::Bytes body(static_cast<std::size_t>(ravu::RavuFrameCodec::readFrameLength(header)));
            if (!ravu::bench::readExactly(m_fd, body.data(), body.size())) return;
            const Microseconds at = now();
            std::lock_guard lock(m_mutex);
            m_bodies.emplace_back(at, std::move(body));
            if (m_bodies.size() == m_wanted)
                QMetaObject::invokeMethod(m_enough, &QEventLoop::quit, Qt::QueuedConnection);
        }
    }

    ravu::RavuCipher m_cipher;
    int m_fd = -1;
    bool m_connected = false;
    std::mutex m_mutex;
    std::vector<std::pair<Microseconds, ravu::Bytes>> m_bodies;
    std::size_t m_wanted = 0;
    QEventLoop* m_enough = nullptr;
    std::thread m_reader;
};

void BM_StreamerThroughRelay(benchmark::State& state) {
    Timeline timeline;
    ravu::platform::X11ScreenCapture capture([] { return std::vector{kScreen}; }, g_xserver->name());
    for (auto _ : state) {
        QEventLoop enough;  // first: the client's reader, which ends it, stops before it goes
        ravu::bench::ServerBench host([&timeline, &capture](auto onFrame, auto onStatus) {
            return std::make_unique<ravu::ScreenStreamer>(std::move(onFrame), std::move(onStatus), capture,
                                                          timeline.encoders());
        });
        WatchingClient client(host.server->tcpPort(), host.secret());
        if (!client.watch(kConfig, kWarmUpFrames + kMeasuredFrames, enough)) {
            state.SkipWithError("no connection to the host");
            return;
        }
        QTimer::singleShot(std::chrono::seconds(60), &enough, &QEventLoop::quit);
        enough.exec();
        client.reportTo(timeline);
    }
    double median = 0;
    double fps = 0;
    timeline.report(state, median, fps);
    keep(g_relayMedians, g_relayFps, median, fps);
}
BENCHMARK(BM_StreamerThroughRelay)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (ravu::bench::isDesktopAnimation(argc, argv)) ravu::bench::animateDesktop(argv[1]);
    ravu::testing::PrivateXServer xserver;
    if (!xserver.started()) {
        std::fprintf(stderr, "could not start a private Xvfb\n");
        return 1;
    }
    xserver.exportDisplay();
    g_xserver = &xserver;
    const ravu::bench::MovingDesktop desktop;
    if (!desktop.shown()) {
        std::fprintf(stderr, "the moving desktop did not show\n");
        return 1;
    }
    ravu::bench::application();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_streamerMedians.empty() && !g_relayMedians.empty()) {
        // Over the repetitions (--benchmark_repetitions), the median of each side.
        std::printf(
            "relay / streamer alone, medians of %zu and %zu runs: median latency %.2f ms vs %.2f ms, ratio "
            "%.2f; fps ratio %.2f\n",
            g_relayMedians.size(), g_streamerMedians.size(), medianOf(g_relayMedians), medianOf(g_streamerMedians),
            medianOf(g_relayMedians) / medianOf(g_streamerMedians), medianOf(g_relayFps) / medianOf(g_streamerFps));
    }
    return 0;
}
