#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/protocol/RavuControlMessage.h"
#include "core/protocol/RavuSecurity.h"
#include "testing/EventLoopWait.h"

namespace ravu::testing {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds or the time is up.
inline bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5000ms) {
    return waitUntil(done, timeout);
}

// Lets the event loop run for a while: what should not happen has had its chance.
inline void spinFor(std::chrono::milliseconds duration) { handleEventsFor(duration); }

inline Bytes concatBytes(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// One client socket on loopback, blocking nothing: reads and writes pump the server's event loop.
class TestClient {
public:
    TestClient(std::uint16_t port, ByteView secret, int type = SOCK_STREAM) : m_cipher(secret) {
        m_fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    // Takes over a connected socket, such as the device side of a USB tunnel.
    TestClient(int fd, ByteView secret) : m_fd(fd), m_cipher(secret) {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~TestClient() { close(); }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    // The client's end of the stream, as a close sends it, while the socket stays to see the
    // server close its side.
    void finishSending() { ::shutdown(m_fd, SHUT_WR); }
    void useSecret(ByteView secret) { m_cipher = RavuCipher(secret); }
    const RavuCipher& cipher() const { return m_cipher; }

    void sendRaw(const Bytes& bytes) {
        std::size_t offset = 0;
        while (offset < bytes.size()) {
            const ssize_t sent = ::send(m_fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
            if (sent > 0) {
                offset += static_cast<std::size_t>(sent);
            } else if ((sent < 0 && errno != EAGAIN) || !waitUntil([this] { return writable(); })) {
                return;  // the server went, or stopped reading for good
            }
        }
    }
    Bytes frameOf(const RavuControlMessage& message) const { return RavuFrameCodec::encode(message, m_cipher); }
    void send(const RavuControlMessage& message) { sendRaw(frameOf(message)); }

    // The next control frame from the server, opened; absent when none comes in time.
    std::optional<RavuControlMessage> next(std::chrono::milliseconds timeout = 5000ms) {
        const auto header = take(4, timeout);
        if (!header) return std::nullopt;
        const auto length = RavuFrameCodec::readFrameLength(*header);
        const auto body = take(static_cast<std::size_t>(length), timeout);
        if (!body) return std::nullopt;
        return RavuFrameCodec::decodePayload(*body, m_cipher);
    }
    template <class Case>
    std::optional<Case> nextOf(std::chrono::milliseconds timeout = 5000ms) {
        const auto message = next(timeout);
        if (!message) return std::nullopt;
        const auto* found = std::get_if<Case>(&*message);
        return found ? std::optional<Case>(*found) : std::nullopt;
    }
    // Skips the three greeting answers.
    void greet(std::string deviceName = "Test Phone", ClientPlatform platform = ClientPlatform::iPhone,
               Uuid clientID = Uuid::random()) {
        send(msg::Hello{{clientID, std::move(deviceName), platform, 1, std::nullopt}});
        for (int i = 0; i < 3; ++i) next();
    }
    // Bytes exactly as they come, for frames that are not sealed.
    std::optional<Bytes> take(std::size_t count, std::chrono::milliseconds timeout = 5000ms) {
        spinUntil([&] { return fill() >= count || m_ended; }, timeout);
        if (m_buffer.size() < count) return std::nullopt;
        Bytes taken(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(count));
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(count));
        return taken;
    }
    // True once the server closed the connection (everything it sent before is kept).
    bool waitForClose(std::chrono::milliseconds timeout = 5000ms) {
        return spinUntil(
            [&] {
                fill();
                return m_ended;
            },
            timeout);
    }
    // True when nothing arrives for the whole time.
    bool staysQuiet(std::chrono::milliseconds duration = 200ms) {
        spinFor(duration);
        return fill() == 0;
    }
    int fd() const { return m_fd; }

private:
    bool writable() const {
        pollfd socket{m_fd, POLLOUT, 0};
        return ::poll(&socket, 1, 0) == 1;
    }

    std::size_t fill() {
        std::uint8_t chunk[65536];
        for (;;) {
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got > 0) {
                m_buffer.insert(m_buffer.end(), chunk, chunk + got);
                continue;
            }
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) m_ended = true;
            return m_buffer.size();
        }
    }

    int m_fd = -1;
    RavuCipher m_cipher;
    Bytes m_buffer;
    bool m_ended = false;
};

}  // namespace ravu::testing
