#include "companion/server/UdpInputListener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/MainThreadRelay.h"

namespace ravu {
namespace {

int openBoundSocket(int family, quint16 port) {
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Room for the datagrams that queue while the reader waits for the main thread for a moment
    // (the kernel caps it at its own limit).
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

UdpInputListener::UdpInputListener(Context context)
    : m_key(context.key),
      m_replays(context.replays),
      m_handler(std::move(context.handler)),
      m_events(context.events),
      m_mainThread(std::make_shared<MainThreadRelay>(this)) {}

// Batches still on their way find nobody; the reader is stopped before its socket closes.
UdpInputListener::~UdpInputListener() {
    m_mainThread->detach();
    m_reader.reset();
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
    m_reader = std::make_unique<UdpDatagramReader>(m_fd, m_key, m_replays,
                                                   [relay = m_mainThread, this](UdpDatagramReader::Batch batch) {
                                                       relay->post([this, batch = std::move(batch)] {
                                                           deliver(batch);
                                                           m_reader->batchTaken();
                                                       });
                                                   });
    return true;
}

void UdpInputListener::setKey(const RavuCipher& key) {
    m_key = key;
    if (m_reader) m_reader->setKey(key);
}

// One batch per wake-up of the main thread, so a busy sender cannot hold it for long.
void UdpInputListener::deliver(const UdpDatagramReader::Batch& batch) {
    const platform::EventBatch events(m_events);
    for (const auto& opened : batch) {
        if (const auto* ping = opened.datagram.get<RavuDatagram::Ping>()) {
            answer(*ping, opened);
            continue;
        }
        m_handler(opened.datagram);
    }
}

void UdpInputListener::answer(const RavuDatagram::Ping& ping, const UdpDatagramReader::Opened& from) {
    try {
        const Bytes pong = m_key.seal(RavuDatagram::pong(ping.timestampMicros).encode());
        ::sendto(m_fd, pong.data(), pong.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&from.sender),
                 from.senderLength);
    } catch (const std::exception&) {
        // A pong that could not be sealed: the ping goes unanswered.
    }
}

}  // namespace ravu
