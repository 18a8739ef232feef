/*
 * Gives channel tests real sockets: it makes connected pairs, can wrap the channel's end of one in
 * a TCP channel, and works the other end with plain blocking calls. Outcomes reported on other
 * threads go through a locked mailbox, whose wait holds no lock, so that they can still be pushed
 * meanwhile. The pairs are bare descriptors that nothing here closes, so each needs an owner in
 * the test.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "companion/network/RavuTransportChannel.h"
#include "companion/network/TCPSocketChannel.h"
#include "companion/network/USBFileDescriptorChannel.h"
#include "testing/EventLoopWait.h"

namespace ravu::test {

using namespace std::chrono_literals;

// Waits for real I/O: TCP completions arrive on this thread's event loop, other threads (USB
// queues) report without an event and are looked at every millisecond.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5000ms) {
    return testing::waitUntil(done, timeout);
}

// Collects values pushed from any thread, in order.
template <typename T>
class Mailbox {
public:
    void push(T value) {
        std::lock_guard lock(m_mutex);
        m_values.push_back(std::move(value));
    }
    std::size_t size() const {
        std::lock_guard lock(m_mutex);
        return m_values.size();
    }
    // Takes the oldest value. The lock is let go between seeing a value and taking it, so only one
    // thread may call this on a mailbox.
    std::optional<T> next(std::chrono::milliseconds timeout = 5000ms) {
        if (!waitUntil([this] { return size() > 0; }, timeout)) return std::nullopt;
        std::lock_guard lock(m_mutex);
        T value = std::move(m_values.front());
        m_values.pop_front();
        return value;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<T> m_values;
};

using ReceiveOutcome = std::optional<Bytes>;
using SendOutcome = std::optional<TransportError>;

// Since 131 is odd, 256 bytes in a row hold each value once, and lost or shifted bytes show up
// unless the shift is a multiple of 256. Seed 0 gives 0, 131, 6 (262 - 256), 137.
inline Bytes patternBytes(std::size_t count, std::uint8_t seed = 0) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + seed) & 0xFF);
    return bytes;
}

inline bool writeAllTo(int fd, const Bytes& bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        // A peer that has gone gives an error here; without MSG_NOSIGNAL it would raise SIGPIPE
        // and end the test process.
        const ssize_t written = ::send(fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (written <= 0) return false;
        offset += static_cast<std::size_t>(written);
    }
    return true;
}

// Reads exactly `count` bytes, or nothing once the stream ends or stalls for `stall`.
inline std::optional<Bytes> readExactFrom(int fd, std::size_t count, std::chrono::milliseconds stall = 5000ms) {
    Bytes bytes(count);
    std::size_t offset = 0;
    while (offset < count) {
        pollfd readable{fd, POLLIN, 0};
        // The wait starts afresh for each piece, so a slow but steady peer may take longer than
        // `stall` in all.
        if (::poll(&readable, 1, static_cast<int>(stall.count())) != 1) return std::nullopt;
        const ssize_t got = ::read(fd, bytes.data() + offset, count - offset);
        if (got <= 0) return std::nullopt;
        offset += static_cast<std::size_t>(got);
    }
    return bytes;
}

// True when the peer sees the end of the stream (or a reset) within the timeout.
inline bool peerSeesEnd(int fd, std::chrono::milliseconds timeout = 5000ms) {
    pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(timeout.count())) != 1) return false;
    std::uint8_t byte = 0;
    // Unread data counts as no end and loses a byte here, so read what is expected first.
    return ::read(fd, &byte, 1) <= 0;
}

struct ConnectedPair {
    int channelSide = -1;
    int peer = -1;
};

inline ConnectedPair unixSocketPair() {
    int sockets[2] = {-1, -1};
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets);
    return {sockets[0], sockets[1]};
}

inline ConnectedPair loopbackTcpPair() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero: bind picks a free one, and getsockname writes it back into `address`
    // for the client.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // The kernel completes the connection from the listen backlog, so connect returns before
    // accept4 is called and one thread can do both.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    return {accepted, client};
}

inline std::shared_ptr<TCPSocketChannel> tcpChannelOver(int fd) {
    auto socket = std::make_unique<QTcpSocket>();
    // The socket owns the descriptor from here and closes it, so the test must not.
    socket->setSocketDescriptor(fd);
    return TCPSocketChannel::create(std::move(socket));
}

}  // namespace ravu::test
