#include "companion/server/UdpInputListener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <exception>

namespace ravu {
namespace {

// Far above any sealed datagram: a longer one is cut, fails to open and is dropped.
constexpr std::size_t kDatagramCapacity = 2048;
// Datagrams taken from the socket per system call.
constexpr std::size_t kBatchSize = 64;

int openBoundSocket(int family, quint16 port) {
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Room for the datagrams that queue while the main thread is busy for a moment (the kernel
    // caps it at its own limit).
    const int receiveBuffer = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET6) {
        const int no = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);  // IPv4 peers too
        auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&address);
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(port);
        ipv6->sin6_addr = in6addr_any;
        length = sizeof(sockaddr_in6);
    } else {
        auto* ipv4 = reinterpret_cast<sockaddr_in*>(&address);
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(port);
        ipv4->sin_addr.s_addr = htonl(INADDR_ANY);
        length = sizeof(sockaddr_in);
    }
    // No SO_REUSEADDR or SO_REUSEPORT: a second instance on the port must fail rather than take
    // part of the input.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

quint16 boundPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

}  // namespace

// Buffers for one recvmmsg call, kept between calls.
struct UdpInputListener::Batch {
    std::array<std::array<std::uint8_t, kDatagramCapacity>, kBatchSize> payloads{};
    std::array<sockaddr_storage, kBatchSize> senders{};
    std::array<iovec, kBatchSize> vectors{};
    std::array<mmsghdr, kBatchSize> headers{};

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

UdpInputListener::UdpInputListener(Context context)
    : m_context(std::move(context)), m_batch(std::make_unique<Batch>()) {}

UdpInputListener::~UdpInputListener() {
    m_notifier.reset();
    if (m_fd >= 0) ::close(m_fd);
}

bool UdpInputListener::bind(quint16 port, QString& error) {
    m_fd = openBoundSocket(AF_INET6, port);
    if (m_fd < 0 && (errno == EAFNOSUPPORT || errno == EADDRNOTAVAIL)) m_fd = openBoundSocket(AF_INET, port);
    if (m_fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_port = boundPort(m_fd);
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &UdpInputListener::drain);
    return true;
}

// Until the socket is empty, so that one wake-up serves everything that queued meanwhile.
void UdpInputListener::drain() {
    Batch& batch = *m_batch;
    for (;;) {
        batch.prepare();
        const int received = ::recvmmsg(m_fd, batch.headers.data(), kBatchSize, MSG_DONTWAIT, nullptr);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) return;
        const platform::EventBatch events(m_context.events);
        for (int i = 0; i < received; ++i) {
            const auto& header = batch.headers[static_cast<std::size_t>(i)];
            if (header.msg_len == 0 || (header.msg_hdr.msg_flags & MSG_TRUNC) != 0) continue;
            handle(batch.payloads[static_cast<std::size_t>(i)].data(), header.msg_len, header.msg_hdr.msg_name,
                   header.msg_hdr.msg_namelen);
        }
        if (static_cast<std::size_t>(received) < kBatchSize) return;
    }
}

void UdpInputListener::handle(const std::uint8_t* data, std::size_t size, const void* sender, unsigned senderLength) {
    const RavuCipher& cipher = *m_context.cipher;
    const ByteView box(data, size);
    try {
        const Bytes plaintext = cipher.open(box);
        if (!m_context.replays.acceptFresh(box)) return;
        const RavuDatagram datagram = RavuDatagram::decode(plaintext);
        if (const auto* ping = datagram.get<RavuDatagram::Ping>()) {
            const Bytes pong = cipher.seal(RavuDatagram::pong(ping->timestampMicros).encode());
            ::sendto(m_fd, pong.data(), pong.size(), MSG_DONTWAIT, static_cast<const sockaddr*>(sender),
                     static_cast<socklen_t>(senderLength));
            return;
        }
        m_context.handler(datagram);
    } catch (const std::exception&) {
        // Not ours, not a datagram, or a pong that could not be sealed: dropped.
    }
}

}  // namespace ravu
