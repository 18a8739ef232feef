// Frames through a USB tunnel channel over a socket pair: the session loop's pattern of a 4-byte
// header receive, then the body, then the next header from the completion; and ordered sends.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "companion/network/USBFileDescriptorChannel.h"

namespace {

using ravu::Bytes;
using ravu::USBFileDescriptorChannel;

constexpr int kFramesPerIteration = 64;

Bytes framesOf(std::size_t bodySize, int count) {
    Bytes stream;
    for (int i = 0; i < count; ++i) {
        stream.push_back(static_cast<std::uint8_t>(bodySize >> 24));
        stream.push_back(static_cast<std::uint8_t>(bodySize >> 16));
        stream.push_back(static_cast<std::uint8_t>(bodySize >> 8));
        stream.push_back(static_cast<std::uint8_t>(bodySize));
        stream.insert(stream.end(), bodySize, static_cast<std::uint8_t>(i));
    }
    return stream;
}

void readFrames(const std::shared_ptr<USBFileDescriptorChannel>& channel, int left, std::promise<void>& done) {
    channel->receiveExact(4, [weak = std::weak_ptr(channel), left, &done](std::optional<Bytes> header) {
        const auto channel = weak.lock();
        if (!header || !channel) return done.set_value();
        const std::size_t length = std::size_t{(*header)[0]} << 24 | std::size_t{(*header)[1]} << 16 |
                                   std::size_t{(*header)[2]} << 8 | (*header)[3];
        channel->receiveExact(length, [weak, left, &done](std::optional<Bytes> body) {
            const auto channel = weak.lock();
            if (!body || !channel || left == 1) return done.set_value();
            readFrames(channel, left - 1, done);
        });
    });
}

void BM_ReceiveFrames(benchmark::State& state) {
    const auto bodySize = static_cast<std::size_t>(state.range(0));
    int sockets[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets);
    const auto channel = USBFileDescriptorChannel::create(sockets[0], 1);
    const Bytes stream = framesOf(bodySize, kFramesPerIteration);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop) {
            for (std::size_t offset = 0; offset < stream.size();) {
                const ssize_t sent = ::send(sockets[1], stream.data() + offset, stream.size() - offset, MSG_NOSIGNAL);
                if (sent <= 0) return;
                offset += static_cast<std::size_t>(sent);
            }
        }
    });
    for (auto _ : state) {
        std::promise<void> done;
        readFrames(channel, kFramesPerIteration, done);
        done.get_future().wait();
    }
    stop = true;
    channel->cancel();
    writer.join();
    ::close(sockets[1]);
    state.SetItemsProcessed(state.iterations() * kFramesPerIteration);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_ReceiveFrames)->Arg(64)->Arg(16 * 1024)->Arg(1024 * 1024)->UseRealTime();

void BM_SendFrames(benchmark::State& state) {
    const auto bodySize = static_cast<std::size_t>(state.range(0));
    int sockets[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets);
    const auto channel = USBFileDescriptorChannel::create(sockets[0], 1);
    const Bytes frame = framesOf(bodySize, 1);
    std::thread reader([&] {
        Bytes scratch(1 << 16);
        while (::read(sockets[1], scratch.data(), scratch.size()) > 0) {
        }
    });
    for (auto _ : state) {
        std::promise<void> done;
        for (int i = 0; i < kFramesPerIteration; ++i) {
            channel->send(frame, [i, &done](std::optional<ravu::TransportError>) {
                if (i == kFramesPerIteration - 1) done.set_value();
            });
        }
        done.get_future().wait();
    }
    channel->cancel();
    reader.join();
    ::close(sockets[1]);
    state.SetItemsProcessed(state.iterations() * kFramesPerIteration);
    state.SetBytesProcessed(state.iterations() * kFramesPerIteration * static_cast<std::int64_t>(frame.size()));
}
BENCHMARK(BM_SendFrames)->Arg(64)->Arg(16 * 1024)->Arg(1024 * 1024)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
