// A legitimate client's greeting and ping latency while the companion is attacked, each beside
// the same probe without the attack (the reference), on a real server over loopback:
//   flood    4 senders of datagrams without the key as fast as they go: every length up to
//            4,000 bytes, half of them as long as a sealed datagram
//   settings a client sending "updateSettings" 60 times a second
//   burst    a client sending 12,500 "updateSettings" at once, the probe starting with them
//   churn    connections that send nothing, about 2,400 a second
// The probe greets on a new connection (connect to the third answer) 10 times and pings 500
// times 2 ms apart, over 2 s or more. Goal: greet under 50 ms and ping p99 under 5 ms in each.

#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "RatioReporter.h"
#include "ServerBenchSetup.h"
#include "core/protocol/RavuControlMessage.h"
#include "core/protocol/RavuDatagram.h"

namespace {

using namespace std::chrono_literals;
using ravu::bench::Clock;
using ravu::bench::ServerBench;

constexpr int kGreetings = 10;
constexpr int kPings = 500;
constexpr auto kPingSpacing = 2ms;
constexpr auto kPingTimeout = 200ms;
constexpr auto kAnswerTimeout = 10s;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int connectedSocket(int type, std::uint16_t port) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const auto address = ServerBench::loopback(port);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return fd;
}

bool readExactly(int fd, std::uint8_t* out, std::size_t count, Clock::time_point deadline) {
    for (std::size_t got = 0; got < count;) {
        pollfd readable{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) != 1) return false;
        const ssize_t read = ::recv(fd, out + got, count - got, 0);
        if (read <= 0) return false;
        got += static_cast<std::size_t>(read);
    }
    return true;
}

bool sendAll(int fd, const ravu::Bytes& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t wrote = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) return false;
        sent += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Milliseconds from connecting to the greeting's third answer; nothing when it did not come.
std::optional<double> greet(std::uint16_t port, const ravu::RavuCipher& cipher) {
    const auto start = Clock::now();
    const int fd = connectedSocket(SOCK_STREAM, port);
    const ravu::RavuControlMessage hello =
        ravu::msg::Hello{{ravu::Uuid::random(), "Probe", ravu::ClientPlatform::iPhone, 1, std::nullopt}};
    std::optional<double> took;
    if (sendAll(fd, ravu::RavuFrameCodec::encode(hello, cipher))) {
        const auto deadline = start + kAnswerTimeout;
        int answers = 0;
        std::uint8_t header[4];
        while (answers < 3 && readExactly(fd, header, 4, deadline)) {
            ravu::Bytes body(std::size_t{header[0]} << 24 | std::size_t{header[1]} << 16 | std::size_t{header[2]} << 8 |
                             header[3]);
            if (!readExactly(fd, body.data(), body.size(), deadline)) break;
            const auto message = ravu::RavuFrameCodec::decodePayload(body, cipher);
            // Settings broadcasts may come in between.
            answers += std::holds_alternative<ravu::msg::Welcome>(message) ||
                       std::holds_alternative<ravu::msg::ShortcutDeckSnapshot>(message) ||
                       std::holds_alternative<ravu::msg::ClipboardStatus>(message);
        }
        if (answers == 3) took = millisecondsSince(start);
    }
    ::close(fd);
    return took;
}

struct ProbeResult {
    std::vector<double> greetings;  // milliseconds, of those answered
    int greetingsLost = 0;
    std::vector<double> pings;  // round trips in milliseconds, of those answered
    int pingsLost = 0;
};

ProbeResult probe(std::uint16_t tcpPort, std::uint16_t udpPort, const ravu::Bytes& secret) {
    const ravu::RavuCipher cipher(secret);
    ProbeResult result;
    const int udp = connectedSocket(SOCK_DGRAM, udpPort);
    for (int round = 0; round < kGreetings; ++round) {
        if (const auto took = greet(tcpPort, cipher)) {
            result.greetings.push_back(*took);
        } else {
            ++result.greetingsLost;
        }
        for (int i = 0; i < kPings / kGreetings; ++i) {
            const auto sent = Clock::now();
            const auto stamp = static_cast<std::uint64_t>(sent.time_since_epoch().count());
            const ravu::Bytes ping = cipher.seal(ravu::RavuDatagram::ping(stamp).encode());
            ::send(udp, ping.data(), ping.size(), 0);
            bool answered = false;
            while (!answered) {
                pollfd readable{udp, POLLIN, 0};
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(sent + kPingTimeout - Clock::now()).count();
                if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) != 1) break;
                std::uint8_t reply[64];
                const ssize_t got = ::recv(udp, reply, sizeof reply, 0);
                const auto opened =
                    got > 0 ? cipher.openIfAuthentic(ravu::ByteView(reply, std::size_t(got))) : std::nullopt;
                if (!opened) continue;
                const auto* pong = ravu::RavuDatagram::decode(*opened).get<ravu::RavuDatagram::Pong>();
                answered = pong != nullptr && pong->timestampMicros == stamp;  // a late pong is skipped
            }
            if (answered) {
                result.pings.push_back(millisecondsSince(sent));
            } else {
                ++result.pingsLost;
            }
            std::this_thread::sleep_until(sent + kPingSpacing);
        }
    }
    ::close(udp);
    return result;
}

// What runs beside the probe while it measures.
struct Attack {
    virtual ~Attack() = default;
    // Called on its own thread until `running` turns false.
    virtual void run(const ServerBench& bench, const std::atomic<bool>& running) = 0;
};

struct NoAttack final : Attack {
    void run(const ServerBench&, const std::atomic<bool>&) override {}
};

struct Flood final : Attack {
    void run(const ServerBench& bench, const std::atomic<bool>& running) override {
        std::vector<std::thread> senders;
        for (unsigned seed = 0; seed < 4; ++seed) {
            senders.emplace_back([&, seed] {
                const int fd = connectedSocket(SOCK_DGRAM, bench.server->udpPort());
                std::mt19937 random(seed);
                ravu::Bytes junk(4000);
                for (auto& byte : junk) byte = static_cast<std::uint8_t>(random());
                for (std::uint32_t i = 0; running; ++i) {
                    junk[i % junk.size()] = static_cast<std::uint8_t>(i);
                    ::send(fd, junk.data(), i % 2 == 0 ? 37 : 1 + random() % junk.size(), MSG_DONTWAIT);
                }
                ::close(fd);
            });
        }
        for (auto& sender : senders) sender.join();
    }
};

// A client sending settings, draining what the server sends back.
struct SettingsStorm final : Attack {
    explicit SettingsStorm(int burst) : burst(burst) {}
    void run(const ServerBench& bench, const std::atomic<bool>& running) override {
        const ravu::RavuCipher cipher(bench.secret());
        const int fd = connectedSocket(SOCK_STREAM, bench.server->tcpPort());
        std::thread drain([&] {
            std::uint8_t scratch[65536];
            while (running) {
                pollfd readable{fd, POLLIN, 0};
                if (::poll(&readable, 1, 50) == 1 && ::recv(fd, scratch, sizeof scratch, 0) <= 0) break;
            }
        });
        ravu::ControlSettings settings = ravu::ControlSettings::defaults();
        const auto update = [&](int n) {
            settings.pointerSpeed = 1.0 + (n % 10) / 10.0;
            return ravu::RavuFrameCodec::encode(ravu::msg::UpdateSettings{settings}, cipher);
        };
        if (burst > 0) {
            ravu::Bytes frames;
            for (int n = 0; n < burst; ++n) {
                const auto frame = update(n);
                frames.insert(frames.end(), frame.begin(), frame.end());
            }
            sendAll(fd, frames);
        } else {
            const auto start = Clock::now();
            for (int n = 0; running; ++n) {
                sendAll(fd, update(n));
                std::this_thread::sleep_until(start + n * 1000ms / 60);
            }
        }
        while (running) std::this_thread::sleep_for(10ms);
        drain.join();
        ::close(fd);
    }
    int burst;
};

struct Churn final : Attack {
    void run(const ServerBench& bench, const std::atomic<bool>& running) override {
        const auto start = Clock::now();
        for (int n = 0; running; ++n) {
            ::close(connectedSocket(SOCK_STREAM, bench.server->tcpPort()));
            std::this_thread::sleep_until(start + n * 1000000us / 2400);
        }
    }
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

void measure(benchmark::State& state, Attack& attack) {
    ravu::bench::application();
    for (auto _ : state) {
        ServerBench bench({}, nullptr, ravu::RavuServerOptions{}.maxUnprovenSessions);  // the product's limit
        std::atomic<bool> running{true};
        std::atomic<bool> attackEnded{false};
        std::thread attacker([&] {
            attack.run(bench, running);
            attackEnded = true;
        });
        std::this_thread::sleep_for(200ms);  // the attack is under way when the probe starts
        std::atomic<bool> probed{false};
        ProbeResult result;
        std::thread prober([&] {
            result = probe(bench.server->tcpPort(), bench.server->udpPort(), bench.secret());
            probed = true;
        });
        while (!probed) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        prober.join();
        running = false;
        // The attacker may wait for the server to read: keep serving until it is done.
        while (!attackEnded) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        attacker.join();
        state.SetIterationTime(percentile(result.greetings, 0.5) / 1000.0);
        state.counters["greet_ms_p50"] = percentile(result.greetings, 0.5);
        state.counters["greet_ms_max"] = percentile(result.greetings, 1.0);
        state.counters["greets_lost"] = result.greetingsLost;
        state.counters["ping_ms_p50"] = percentile(result.pings, 0.5);
        state.counters["ping_ms_p99"] = percentile(result.pings, 0.99);
        state.counters["pings_lost"] = result.pingsLost;
    }
}

template <class AttackType, class... Arguments>
void attacked(benchmark::State& state, Arguments... arguments) {
    AttackType attack(arguments...);
    measure(state, attack);
}

void flooded(benchmark::State& state) { attacked<Flood>(state); }
void churned(benchmark::State& state) { attacked<Churn>(state); }
void stormed(benchmark::State& state) { attacked<SettingsStorm>(state, 0); }
void burst(benchmark::State& state) { attacked<SettingsStorm>(state, 12500); }

void quiet(benchmark::State& state) {
    NoAttack none;
    measure(state, none);
}

}  // namespace

BENCHMARK(flooded)->Name("flood/attacked")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(quiet)->Name("flood/quiet")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(stormed)->Name("settings/attacked")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(quiet)->Name("settings/quiet")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(burst)->Name("burst/attacked")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(quiet)->Name("burst/quiet")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(churned)->Name("churn/attacked")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(quiet)->Name("churn/quiet")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return ravu::bench::runWithRatios(argc, argv, ravu::bench::RatioReporter("attacked", "quiet"));
}
