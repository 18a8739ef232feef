/*
 * Acts as one client of a UDP server: it seals datagrams with the shared secret, sends them, and
 * opens replies with the same cipher. The socket is connected once, which fixes its own port for
 * the object's life and makes the kernel drop datagrams from any address or port but the server's.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "core/protocol/RavuDatagram.h"
#include "core/protocol/RavuSecurity.h"
#include "testing/companion/server/TestClient.h"

namespace ravu::testing {

// A UDP flow from one loopback port to the server's input port.
class DatagramClient {
public:
    // From the loopback address of `family` (AF_INET or AF_INET6).
    DatagramClient(std::uint16_t port, ByteView secret, int family = AF_INET) : m_cipher(secret) {
        // Non-blocking, so that the check in reply() returns at once when nothing has arrived and
        // the timeout can hold.
        m_fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (family == AF_INET6) {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(port);
            address.sin6_addr = in6addr_loopback;
            ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        } else {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~DatagramClient() { ::close(m_fd); }

    // Kept apart from sending so that a test can pass the same sealed bytes to sendRaw() twice, or
    // change them first.
    Bytes sealed(const RavuDatagram& datagram) const { return m_cipher.seal(datagram.encode()); }
    void sendRaw(const Bytes& bytes) { ::send(m_fd, bytes.data(), bytes.size(), 0); }
    void send(const RavuDatagram& datagram) { sendRaw(sealed(datagram)); }

    // The next reply, opened, and the port it came from.
    std::optional<RavuDatagram> reply(std::uint16_t* fromPort = nullptr, std::chrono::milliseconds timeout = 2000ms) {
        std::optional<RavuDatagram> received;
        spinUntil(
            [&] {
                // recvfrom cuts off what does not fit, so a sealed reply must be at most 256 bytes
                // long.
                std::uint8_t buffer[256];
                sockaddr_storage from{};
                socklen_t length = sizeof from;
                const ssize_t got =
                    ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
                if (got <= 0) return false;
                // Both families keep the port at the same place.
                if (fromPort) *fromPort = ntohs(reinterpret_cast<const sockaddr_in*>(&from)->sin_port);
                // The first datagram ends the wait whatever decode makes of it; later ones stay
                // queued for the next call.
                received = RavuDatagram::decode(m_cipher.open(ByteView(buffer, static_cast<std::size_t>(got))));
                return true;
            },
            timeout);
        return received;
    }

private:
    int m_fd;
    RavuCipher m_cipher;
};

}  // namespace ravu::testing
