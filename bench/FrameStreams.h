#pragma once

// Frame streams for the channel benchmarks: a peer thread that writes or drains a socket, the
// session loop's receive pattern through a channel, and the reference, the same frames through
// plain blocking reads and writes on a socket.

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "companion/network/RavuTransportChannel.h"
#include "core/support/Bytes.h"

namespace ravu::bench {

constexpr int kFramesPerIteration = 64;

// `count` frames of a 4-byte big-endian length and a body of `bodySize` bytes.
inline Bytes framesOf(std::size_t bodySize, int count) {
    Bytes stream;
    for (int i = 0; i < count; ++i) {
        for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(bodySize >> shift));
        stream.insert(stream.end(), bodySize, static_cast<std::uint8_t>(i));
    }
    return stream;
}

inline bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

inline bool readExactly(int fd, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got <= 0) return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

inline std::size_t lengthOf(const std::uint8_t* header) {
    return std::size_t{header[0]} << 24 | std::size_t{header[1]} << 16 | std::size_t{header[2]} << 8 | header[3];
}

// A peer on its own thread: writes one stream again and again, or drains everything it is sent,
// until its socket is shut down or closed.
class Peer {
public:
    static std::unique_ptr<Peer> writing(int fd, Bytes stream) {
        return std::unique_ptr<Peer>(new Peer(fd, [fd, stream = std::move(stream)] {
            while (writeAll(fd, stream.data(), stream.size())) {
            }
        }));
    }
    static std::unique_ptr<Peer> draining(int fd) {
        return std::unique_ptr<Peer>(new Peer(fd, [fd] {
            Bytes scratch(1 << 16);
            while (::read(fd, scratch.data(), scratch.size()) > 0) {
            }
        }));
    }
    ~Peer() {
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }

private:
    Peer(int fd, std::function<void()> loop) : m_fd(fd), m_thread(std::move(loop)) {}
    int m_fd;
    std::thread m_thread;
};

// The session loop's pattern: a 4-byte header receive, the body, then the next header from the
// body's completion. `done` runs after the last body (or when the channel ends).
inline void receiveFrames(const std::shared_ptr<RavuTransportChannel>& channel, int left, std::function<void()> done) {
    channel->receiveExact(4, [weak = std::weak_ptr(channel), left, done](std::optional<Bytes> header) {
        const auto channel = weak.lock();
        if (!header || !channel) return done();
        channel->receiveExact(lengthOf(header->data()), [weak, left, done](std::optional<Bytes> body) {
            const auto channel = weak.lock();
            if (!body || !channel || left == 1) return done();
            benchmark::DoNotOptimize(body->data());
            receiveFrames(channel, left - 1, done);
        });
    });
}

// The reference receive: blocking reads of the header, then of the body into its own buffer.
inline void receiveFramesPlainly(int fd) {
    for (int i = 0; i < kFramesPerIteration; ++i) {
        std::uint8_t header[4];
        if (!readExactly(fd, header, sizeof header)) std::abort();
        Bytes body(lengthOf(header));
        if (!readExactly(fd, body.data(), body.size())) std::abort();
        benchmark::DoNotOptimize(body.data());
    }
}

// One iteration's frames, made while the clock is stopped: a sender hands each one over.
inline std::vector<Bytes> framesToSend(benchmark::State& state, const Bytes& frame) {
    state.PauseTiming();
    std::vector<Bytes> frames(kFramesPerIteration, frame);
    state.ResumeTiming();
    return frames;
}

inline void sendFramesPlainly(int fd, std::vector<Bytes> frames) {
    for (const Bytes& frame : frames) {
        if (!writeAll(fd, frame.data(), frame.size())) std::abort();
    }
}

// The plain counterpart of a channel that writes on a thread of its own: each frame is handed to a
// writer thread through a locked queue, written there with blocking writes, and completed there.
class HandOffWriter {
public:
    explicit HandOffWriter(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    ~HandOffWriter() {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_one();
        m_thread.join();
    }
    void send(Bytes frame, std::function<void()> completion) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.emplace_back(std::move(frame), std::move(completion));
        }
        m_changed.notify_one();
    }

private:
    void run() {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_ending || !m_queue.empty(); });
            if (m_queue.empty()) return;
            auto [frame, completion] = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            if (!writeAll(m_fd, frame.data(), frame.size())) std::abort();
            completion();
        }
    }

    int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<Bytes, std::function<void()>>> m_queue;
    bool m_ending = false;
    std::thread m_thread;
};

inline void countFrames(benchmark::State& state, std::size_t frameSize) {
    state.SetItemsProcessed(state.iterations() * kFramesPerIteration);
    state.SetBytesProcessed(state.iterations() * kFramesPerIteration * static_cast<std::int64_t>(frameSize));
}

// The reference benchmarks over a connected pair of sockets: this thread reads or writes `local`,
// a peer thread the other end. Both are closed at the end.
inline void receivePlainlyOver(benchmark::State& state, int local, int peer) {
    const auto bodySize = static_cast<std::size_t>(state.range(0));
    const auto writer = Peer::writing(peer, framesOf(bodySize, kFramesPerIteration));
    for (auto _ : state) receiveFramesPlainly(local);
    ::close(local);
    countFrames(state, bodySize + 4);
}

inline void sendPlainlyOver(benchmark::State& state, int local, int peer) {
    const Bytes frame = framesOf(static_cast<std::size_t>(state.range(0)), 1);
    const auto drainer = Peer::draining(peer);
    for (auto _ : state) sendFramesPlainly(local, framesToSend(state, frame));
    ::close(local);
    countFrames(state, frame.size());
}

// The same frames handed one by one to a writer thread, each with its completion, waiting for the
// last one's.
inline void sendHandedOffOver(benchmark::State& state, int local, int peer) {
    const Bytes frame = framesOf(static_cast<std::size_t>(state.range(0)), 1);
    const auto drainer = Peer::draining(peer);
    {
        HandOffWriter writer(local);
        for (auto _ : state) {
            std::vector<Bytes> frames = framesToSend(state, frame);
            std::promise<void> done;
            for (int i = 0; i < kFramesPerIteration; ++i) {
                writer.send(std::move(frames[static_cast<std::size_t>(i)]), [i, &done] {
                    if (i == kFramesPerIteration - 1) done.set_value();
                });
            }
            done.get_future().wait();
        }
    }
    ::close(local);
    countFrames(state, frame.size());
}

// Frame bodies from 16 KiB to 1 MiB; wall time, with the CPU time of the whole process (the
// channel's and the peer's threads), as the benchmark's own thread mostly waits.
inline void frameSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(16 * 1024)->Arg(256 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
    benchmark->UseRealTime()->MeasureProcessCPUTime();
}

}  // namespace ravu::bench
