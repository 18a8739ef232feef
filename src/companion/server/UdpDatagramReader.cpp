/*
 * One thread takes sealed datagrams off the socket in batches, keeps those that open, are fresh
 * and decode, and passes them to the handler. Each round waits for room, then for the socket or
 * the wake eventfd, then reads once. A batch handed on counts as waiting until batchTaken() is
 * called for it; without that call the reader stalls at kMostWaitingBatches. The mutex guards the
 * key, the count and the stop flag, and is not held while the handler runs.
 */
#include "companion/server/UdpDatagramReader.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "companion/server/NonceReplayGuard.h"

namespace ravu {
namespace {

// Room for the longest sealed datagram and then some: anything longer arrives cut short
// (MSG_TRUNC) and is dropped, so a flood of large datagrams costs no copying.
constexpr std::size_t kDatagramCapacity = 64;

// The lower bound is tested first because the sizes are unsigned: a shorter datagram would wrap
// the subtraction to a huge length.
bool hasSealedDatagramLength(std::size_t size) {
    return size >= RavuCipher::kSealOverhead && RavuDatagram::isEncodedLength(size - RavuCipher::kSealOverhead);
}

}  // namespace

// The buffers of one recvmmsg call, kept between calls.
struct UdpDatagramReader::Buffers {
    std::array<std::array<std::uint8_t, kDatagramCapacity>, kBatchSize> payloads{};
    std::array<sockaddr_storage, kBatchSize> senders{};
    std::array<iovec, kBatchSize> vectors{};
    std::array<mmsghdr, kBatchSize> headers{};

    // Runs before every read, since recvmmsg overwrites the name length, flags and message length
    // in the headers.
    void prepare() {
        for (std::size_t i = 0; i < kBatchSize; ++i) {
            vectors[i] = {payloads[i].data(), payloads[i].size()};
            headers[i] = {};
            headers[i].msg_hdr.msg_name = &senders[i];
            headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
            headers[i].msg_hdr.msg_iov = &vectors[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
    }
};

UdpDatagramReader::UdpDatagramReader(int fd, const RavuCipher& key, NonceReplayGuard& replays, BatchHandler handOn)
    : m_fd(fd),
      m_replays(replays),
      m_handOn(std::move(handOn)),
      m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_key(std::make_shared<const RavuCipher>(key)),
      m_thread([this] { run(); }) {}

UdpDatagramReader::~UdpDatagramReader() {
    {
        // Set under the mutex, so the thread cannot test the flag, miss the notification and then
        // sleep on.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_room.notify_all();
    const std::uint64_t one = 1;
    // The thread may be sleeping in poll instead of on m_room, so it needs this second wake-up.
    if (::write(m_wake, &one, sizeof one) < 0) {
        // Cannot happen to a fresh eventfd; the thread then ends at its next datagram.
    }
    m_thread.join();
    if (m_wake >= 0) ::close(m_wake);
}

void UdpDatagramReader::setKey(const RavuCipher& key) {
    auto replacement = std::make_shared<const RavuCipher>(key);
    const std::lock_guard lock(m_mutex);
    m_key = std::move(replacement);
}

void UdpDatagramReader::batchTaken() {
    {
        const std::lock_guard lock(m_mutex);
        --m_waitingBatches;
    }
    m_room.notify_one();
}

std::shared_ptr<const RavuCipher> UdpDatagramReader::currentKey() {
    const std::lock_guard lock(m_mutex);
    return m_key;
}

void UdpDatagramReader::run() {
    ::pthread_setname_np(::pthread_self(), "udp.input");
    const auto buffers = std::make_unique<Buffers>();
    while (waitForRoom()) {
        std::array<pollfd, 2> ready{{{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}}};
        if (::poll(ready.data(), ready.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (ready[1].revents != 0) continue;  // stopping: waitForRoom() says so
        readOneBatch(*buffers);
    }
}

// False once the reader is to stop.
bool UdpDatagramReader::waitForRoom() {
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [this] { return m_stopping || m_waitingBatches < kMostWaitingBatches; });
    return !m_stopping;
}

void UdpDatagramReader::readOneBatch(Buffers& buffers) {
    buffers.prepare();
    const int received = ::recvmmsg(m_fd, buffers.headers.data(), kBatchSize, MSG_DONTWAIT, nullptr);
    if (received <= 0) return;
    // One key serves the whole batch; the shared pointer keeps it alive if setKey() replaces it
    // meanwhile.
    const auto key = currentKey();
    Batch opened;
    for (std::size_t i = 0; i < static_cast<std::size_t>(received); ++i) {
        const auto& header = buffers.headers[i];
        if ((header.msg_hdr.msg_flags & MSG_TRUNC) != 0 || !hasSealedDatagramLength(header.msg_len)) continue;
        const ByteView box(buffers.payloads[i].data(), header.msg_len);
        const auto plaintext = key->openIfAuthentic(box);
        // Only a box that opened reaches the replay guard, so datagrams sealed with another key
        // leave no trace there.
        if (!plaintext || !m_replays.acceptFresh(box)) continue;
        try {
            opened.push_back({RavuDatagram::decode(*plaintext), buffers.senders[i], header.msg_hdr.msg_namelen});
        } catch (const std::exception&) {
            // Sealed with the key, yet not a datagram (a control message's box): dropped.
        }
    }
    // An empty batch is neither counted nor handed on, as no batchTaken() would follow it.
    if (opened.empty()) return;
    {
        // Counted before the handler runs, because batchTaken() may come from another thread
        // before the handler returns. With 3 waiting this makes 4, and the next waitForRoom()
        // blocks.
        const std::lock_guard lock(m_mutex);
        ++m_waitingBatches;
    }
    m_handOn(std::move(opened));
}

}  // namespace ravu
