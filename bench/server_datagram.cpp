// Sealed pointer datagrams from a loopback sender through the server's receive, open, decode and
// inject into a counting event sink: the latency from send to event, the sustained rate, and the
// raw open and decode of one datagram as the reference.

#include <benchmark/benchmark.h>

#include <algorithm>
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

// A sender thread keeps up to `burst` datagrams in flight; the server handles them on its thread.
void sustainedDatagrams(benchmark::State& state) {
    ravu::bench::application();
    ServerBench bench;
    constexpr std::uint64_t kBurst = 64;
    std::atomic<std::uint64_t> handled{0};
    std::atomic<bool> running{true};
    std::atomic<std::uint64_t> sentCount{0};
    std::thread senderThread([&, port = bench.server->udpPort(), secret = bench.secret()] {
        DatagramSender sender(port, secret);
        float direction = 1;
        while (running.load(std::memory_order_relaxed)) {
            if (sentCount.load() - handled.load() >= kBurst) continue;
            sender.sendMove(direction);
            direction = -direction;
            ++sentCount;
        }
    });
    const auto start = Clock::now();
    for (auto _ : state) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        handled.store(bench.events.mouseEvents);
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
