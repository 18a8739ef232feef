// 200 TCP sessions each sending pointer-move frames while 50,000 input datagrams a second arrive, for a
// bounded time: every frame must be handled (none lost), with the server thread's CPU time per
// message (the thread sleeps in its event loop when there is nothing to do, as in the companion)
// and the process's peak resident memory during the run, with the events going nowhere and with
// them going to the real X11 backend on a display of its own. The reference is the raw open and
// decode of one such frame's body.

#include <benchmark/benchmark.h>

#include <QTimer>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ServerBenchSetup.h"
#include "core/protocol/RavuControlMessage.h"
#include "core/protocol/RavuDatagram.h"

namespace {

using namespace std::chrono_literals;
using ravu::bench::Clock;
using ravu::bench::ServerBench;

constexpr int kSessions = 200;
constexpr int kDatagramsPerSecond = 50000;
constexpr auto kDuration = 3s;
// An absolute pointer move to the left quarter of the display: one event per frame.
const ravu::RavuControlMessage kFrameMessage =
    ravu::msg::PointerAbsolute{{0.25, 0.5, 0, ravu::AbsolutePointerAction::Action::move}};

// The peak resident memory starts again from what is resident now.
void resetPeakResidentMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // in kB
    }
    return 0;
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One pointer move per session per round.
struct FrameSenderState {
    std::atomic<bool> connected{false};
    std::atomic<bool> running{true};
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> sent{0};
};

void sendFrames(std::uint16_t port, ravu::Bytes secret, FrameSenderState& state) {
    const ravu::RavuCipher cipher(secret);
    std::vector<int> sockets;
    for (int i = 0; i < kSessions; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto address = ServerBench::loopback(port);
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        sockets.push_back(fd);
    }
    state.connected = true;
    while (state.running) {
        for (const int fd : sockets) {
            const ravu::Bytes frame = ravu::RavuFrameCodec::encode(kFrameMessage, cipher);
            if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size()))
                ++state.sent;
        }
        std::this_thread::sleep_for(2ms);
    }
    state.done = true;
    std::this_thread::sleep_for(500ms);  // let the server read the last frames before the sockets close
    for (const int fd : sockets) ::close(fd);
}

void sendDatagrams(std::uint16_t port, ravu::Bytes secret, std::atomic<bool>& running) {
    const ravu::RavuCipher cipher(secret);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const auto address = ServerBench::loopback(port);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const auto start = Clock::now();
    std::uint64_t count = 0;
    while (running) {
        const auto due = start + std::chrono::microseconds(count * 1000000 / kDatagramsPerSecond);
        if (Clock::now() < due) continue;
        const ravu::Bytes box = cipher.seal(ravu::RavuDatagram::pointerMove(count % 2 ? 1.0f : -1.0f, 0).encode());
        ::send(fd, box.data(), box.size(), 0);
        ++count;
    }
    ::close(fd);
}

// The server's loop as the companion runs it: asleep until something arrives; the timer only
// makes sure the conditions below are looked at while nothing does.
void serve() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

void sessionsUnderDatagramLoad(benchmark::State& state) {
    ravu::bench::application();
    QTimer tick;
    tick.start(10);
    const bool toX = state.range(0) != 0;
    std::optional<ravu::bench::PrivateDesktop> desktop;
    if (toX && !desktop.emplace().sink) return state.SkipWithError("no private Xvfb");
    for (auto _ : state) {
        resetPeakResidentMemory();
        ServerBench bench({}, desktop ? desktop->sink.get() : nullptr);
        FrameSenderState senders;
        const auto secret = bench.secret();
        std::thread frames(sendFrames, bench.server->tcpPort(), secret, std::ref(senders));
        // All sessions are accepted before the timed part starts.
        while (!senders.connected) serve();
        std::atomic<bool>& running = senders.running;
        std::thread datagrams(sendDatagrams, bench.server->udpPort(), secret, std::ref(running));
        const double cpuBefore = threadCpuSeconds();
        const auto end = Clock::now() + kDuration;
        while (Clock::now() < end) serve();
        running = false;
        // The senders block while the server does not read: keep serving until they are done.
        while (!senders.done) serve();
        datagrams.join();
        const auto drainEnd = Clock::now() + 5s;
        while (bench.events.absoluteMoves < senders.sent && Clock::now() < drainEnd) serve();
        const double cpu = threadCpuSeconds() - cpuBefore;
        frames.join();
        const auto handledFrames = bench.events.absoluteMoves;
        state.counters["frames_sent"] = static_cast<double>(senders.sent);
        state.counters["frames_lost"] =
            static_cast<double>(senders.sent - std::min<std::uint64_t>(handledFrames, senders.sent));
        state.counters["datagrams_handled"] = static_cast<double>(bench.events.mouseEvents);
        state.counters["server_cpu_us_per_message"] =
            cpu * 1e6 / static_cast<double>(handledFrames + bench.events.mouseEvents);
        state.counters["peak_rss_MiB"] = peakResidentMiB();
    }
}
BENCHMARK(sessionsUnderDatagramLoad)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("x_sink")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The reference: opening and decoding one such frame's body with the cipher alone.
void rawOpenAndDecodePointerFrame(benchmark::State& state) {
    const ravu::RavuCipher cipher(ravu::RavuCipher::generateSecret());
    const ravu::Bytes frame = ravu::RavuFrameCodec::encode(kFrameMessage, cipher);
    const ravu::ByteView body = ravu::ByteView(frame).subspan(4);
    for (auto _ : state) benchmark::DoNotOptimize(ravu::RavuFrameCodec::decodePayload(body, cipher));
}
BENCHMARK(rawOpenAndDecodePointerFrame);

}  // namespace

BENCHMARK_MAIN();
