// Sealed pointer datagrams from a loopback sender through the server's receive, open, decode and
// inject into a counting event sink: the latency from send to event, the sustained rate, and the
// raw open and decode of one datagram as the reference.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "ServerBenchSetup.h"
#include "core/protocol/RavuDatagram.h"

namespace {

using ravu::bench::Clock;
using ravu::bench::ServerBench;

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

// A sender thread keeps up to `kInFlight` datagrams queued, sent 16 to a system call; the server
// drains and handles them on its own thread, which is the one core measured.
void sustainedDatagrams(benchmark::State& state) {
    ravu::bench::application();
    ServerBench bench;
    constexpr std::uint64_t kInFlight = 128;  // well inside the socket's receive buffer
    constexpr std::size_t kPerCall = 16;
    const std::vector<ravu::Bytes> boxes = sealedMoves(bench.secret());
    std::atomic<std::uint64_t> handled{0};
    std::atomic<bool> running{true};
    std::thread senderThread([&, port = bench.server->udpPort()] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const auto address = ServerBench::loopback(port);
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        std::array<iovec, kPerCall> vectors{};
        std::array<mmsghdr, kPerCall> headers{};
        std::uint64_t sent = 0;
        while (running.load(std::memory_order_relaxed)) {
            if (sent - handled.load(std::memory_order_relaxed) + kPerCall > kInFlight) continue;
            for (std::size_t i = 0; i < kPerCall; ++i) {
                const ravu::Bytes& box = boxes[(sent + i) % boxes.size()];
                vectors[i] = {const_cast<std::uint8_t*>(box.data()), box.size()};
                headers[i] = {};
                headers[i].msg_hdr.msg_iov = &vectors[i];
                headers[i].msg_hdr.msg_iovlen = 1;
            }
            const int count = ::sendmmsg(fd, headers.data(), kPerCall, 0);
            if (count > 0) sent += static_cast<std::uint64_t>(count);
        }
        ::close(fd);
    });
    const auto start = Clock::now();
    for (auto _ : state) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        handled.store(bench.events.mouseEvents, std::memory_order_relaxed);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    running = false;
    senderThread.join();
    state.counters["datagrams_per_s"] = static_cast<double>(bench.events.mouseEvents) / seconds;
}
BENCHMARK(sustainedDatagrams)->MinTime(3.0)->UseRealTime();

// The reference: opening and decoding one sealed datagram with the cipher alone.
void rawOpenAndDecode(benchmark::State& state) {
    const ravu::RavuCipher cipher(ravu::RavuCipher::generateSecret());
    const ravu::Bytes box = cipher.seal(ravu::RavuDatagram::pointerMove(3.5f, -1.25f).encode());
    for (auto _ : state) benchmark::DoNotOptimize(ravu::RavuDatagram::decode(cipher.open(box)));
}
BENCHMARK(rawOpenAndDecode);

}  // namespace

BENCHMARK_MAIN();
