// Sealed pointer datagrams from a loopback sender through the server's receive, open, decode and
// inject into a counting event sink: the latency from send to event, the sustained rate (into
// nothing, and into the real X11 backend on a display of its own), and the raw open and decode of
// one datagram as the reference.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "ServerBenchSetup.h"
#include "core/protocol/RavuDatagram.h"

namespace {

using ravu::bench::Clock;
using ravu::bench::ServerBench;

// What the table does not put side by side: the server's time per datagram in the sustained runs
// (by number of senders) and the raw open and decode of one.
struct Results {
    std::map<std::pair<std::int64_t, bool>, double> serverNanos;  // by senders and whether to X
    double rawNanos = 0;
};
Results& results() {
    static Results measured;
    return measured;
}

class DatagramSender {
public:
    DatagramSender(std::uint16_t port, ravu::ByteView secret) : m_cipher(secret) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const auto address = ServerBench::loopback(port);
        ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ~DatagramSender() { ::close(m_fd); }
    // A fresh box per send: the server refuses a nonce it has seen.
    void sendMove(float dx) {
        const ravu::Bytes box = m_cipher.seal(ravu::RavuDatagram::pointerMove(dx, 0).encode());
        ::send(m_fd, box.data(), box.size(), 0);
    }

private:
    int m_fd;
    ravu::RavuCipher m_cipher;
};

void spinUntilMoves(ServerBench& bench, std::uint64_t target) {
    while (bench.events.mouseEvents < target) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

double percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1))];
}

// One datagram at a time: from the send to the event posted by the injector.
void sendToEventLatency(benchmark::State& state) {
    ravu::bench::application();
    ServerBench bench;
    DatagramSender sender(bench.server->udpPort(), bench.secret());
    std::vector<double> micros;
    float direction = 1;
    for (auto _ : state) {
        const auto target = bench.events.mouseEvents + 1;
        const auto sent = Clock::now();
        sender.sendMove(direction);
        spinUntilMoves(bench, target);
        micros.push_back(std::chrono::duration<double, std::micro>(bench.events.lastPost - sent).count());
        direction = -direction;
    }
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
}
BENCHMARK(sendToEventLatency)->Iterations(20000)->UseRealTime();

// Boxes sealed before the timed part, so that the sender is not what is measured: more distinct
// ones than the replay guard remembers, so that cycling through them is never a replay.
std::vector<ravu::Bytes> sealedMoves(ravu::ByteView secret) {
    constexpr std::size_t kPool = 100'000;
    const ravu::RavuCipher cipher(secret);
    std::vector<ravu::Bytes> boxes;
    boxes.reserve(kPool);
    for (std::size_t i = 0; i < kPool; ++i) {
        boxes.push_back(cipher.seal(ravu::RavuDatagram::pointerMove(i % 2 == 0 ? 1.0f : -1.0f, 0).encode()));
    }
    return boxes;
}

// One sender thread: sends the boxes it claims from `claimed`, 16 to a system call, while fewer
// than `kInFlight` of all senders' datagrams wait to be handled.
class SustainedSender {
public:
    static constexpr std::uint64_t kInFlight = 256;  // well inside the socket's receive buffer
    static constexpr std::size_t kPerCall = 16;

    struct Shared {
        const std::vector<ravu::Bytes>& boxes;
        std::atomic<std::uint64_t> claimed{0};
        std::atomic<std::uint64_t> handled{0};
        std::atomic<bool> running{true};
    };

    SustainedSender(std::uint16_t port, Shared& shared) : m_shared(shared) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const auto address = ServerBench::loopback(port);
        ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        m_thread = std::thread([this] { run(); });
    }
    ~SustainedSender() {
        m_thread.join();
        ::close(m_fd);
    }

private:
    void run() {
        while (m_shared.running.load(std::memory_order_relaxed)) {
            const std::uint64_t waiting =
                m_shared.claimed.load(std::memory_order_relaxed) - m_shared.handled.load(std::memory_order_relaxed);
            if (waiting + kPerCall > kInFlight) continue;
            sendFrom(m_shared.claimed.fetch_add(kPerCall, std::memory_order_relaxed));
        }
    }
    // All of them, so that none is counted as waiting that was never sent.
    void sendFrom(std::uint64_t first) {
        for (std::size_t i = 0; i < kPerCall; ++i) {
            const ravu::Bytes& box = m_shared.boxes[(first + i) % m_shared.boxes.size()];
            m_vectors[i] = {const_cast<std::uint8_t*>(box.data()), box.size()};
            m_headers[i] = {};
            m_headers[i].msg_hdr.msg_iov = &m_vectors[i];
            m_headers[i].msg_hdr.msg_iovlen = 1;
        }
        for (std::size_t sent = 0; sent < kPerCall;) {
            const int count = ::sendmmsg(m_fd, m_headers.data() + sent, static_cast<unsigned>(kPerCall - sent), 0);
            if (count < 0 && errno != EINTR) std::abort();
            if (count > 0) sent += static_cast<std::size_t>(count);
        }
    }

    Shared& m_shared;
    int m_fd;
    std::array<iovec, kPerCall> m_vectors{};
    std::array<mmsghdr, kPerCall> m_headers{};
    std::thread m_thread;
};

// Senders on threads of their own (the argument says how many) keep datagrams queued; the server
// drains and handles them on this thread, the one core measured, which spins through its event
// loop. The rate grows with the senders until the server is what sets it; "per_pass" is how many
// datagrams one pass of the event loop found (a deep queue amortises the wake-up and the poll).
// With "x_sink" 1 the events go to the X11 backend on a private Xvfb instead of nowhere.
void sustainedDatagrams(benchmark::State& state) {
    ravu::bench::application();
    const bool toX = state.range(1) != 0;
    std::optional<ravu::bench::PrivateDesktop> desktop;
    if (toX && !desktop.emplace().sink) return state.SkipWithError("no private Xvfb");
    ServerBench bench({}, desktop ? desktop->sink.get() : nullptr);
    const std::vector<ravu::Bytes> boxes = sealedMoves(bench.secret());
    SustainedSender::Shared shared{boxes};
    std::vector<std::unique_ptr<SustainedSender>> senders;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        senders.push_back(std::make_unique<SustainedSender>(bench.server->udpPort(), shared));
    }
    const std::uint64_t before = bench.events.mouseEvents;
    const auto start = Clock::now();
    for (auto _ : state) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        shared.handled.store(bench.events.mouseEvents, std::memory_order_relaxed);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    shared.running = false;
    senders.clear();
    const auto handled = static_cast<double>(bench.events.mouseEvents - before);
    state.counters["datagrams_per_s"] = handled / seconds;
    state.counters["per_pass"] = handled / static_cast<double>(state.iterations());
    results().serverNanos[{state.range(0), toX}] = seconds * 1e9 / handled;
}
BENCHMARK(sustainedDatagrams)
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->ArgNames({"senders", "x_sink"})
    ->MinTime(3.0)
    ->UseRealTime();

// The reference: opening and decoding one sealed datagram with the cipher alone.
void rawOpenAndDecode(benchmark::State& state) {
    const ravu::RavuCipher cipher(ravu::RavuCipher::generateSecret());
    const ravu::Bytes box = cipher.seal(ravu::RavuDatagram::pointerMove(3.5f, -1.25f).encode());
    const auto start = Clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(ravu::RavuDatagram::decode(cipher.open(box)));
    results().rawNanos = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                         static_cast<double>(state.iterations());
}
BENCHMARK(rawOpenAndDecode);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    const Results& measured = results();
    for (const auto& [key, nanos] : measured.serverNanos) {
        const auto [senders, toX] = key;
        std::printf(
            "sustained, %lld sender(s), %s: %.0f ns of the server thread per datagram (%.0fk/s) vs %.0f ns raw "
            "open+decode, ratio %.2f\n",
            static_cast<long long>(senders), toX ? "real X sink" : "counting sink", nanos, 1e6 / nanos,
            measured.rawNanos, nanos / measured.rawNanos);
    }
    benchmark::Shutdown();
    return 0;
}
