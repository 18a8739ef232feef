#include "companion/network/USBMuxProtocol.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "companion/ApplicationIdentifier.h"
#include "core/support/LittleEndian.h"

namespace ravu {

namespace {

constexpr std::uint32_t kProtocolVersion = 1;
constexpr std::uint32_t kPlistMessageType = 8;
constexpr const char* kClientName = "RavuCompanion";

timeval asTimeval(std::chrono::milliseconds timeout) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    return {static_cast<time_t>(seconds.count()),
            static_cast<suseconds_t>(std::chrono::duration_cast<std::chrono::microseconds>(timeout - seconds).count())};
}

void setClientIdentity(PlistDictionary& request) {
    request.setString("ClientVersionString", kClientName);
    request.setString("ProgName", kClientName);
    request.setString("BundleID", kApplicationIdentifier);
}

}  // namespace

std::optional<int> USBMuxProtocol::openUnixSocket(const std::string& path, std::chrono::milliseconds ioTimeout) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    // The send timeout also bounds connect() when the daemon's backlog is full.
    const timeval limit = asTimeval(ioTimeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return fd;
}

void USBMuxProtocol::setReceiveTimeout(int fd, std::chrono::milliseconds timeout) {
    const timeval limit = asTimeval(timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

std::optional<Bytes> USBMuxProtocol::encodePlistPacket(const PlistDictionary& body, std::uint32_t tag) {
    const auto xml = body.toXML();
    if (!xml || xml->size() > kMaximumPacketLength - kHeaderLength) return std::nullopt;
    Bytes packet;
    packet.reserve(kHeaderLength + xml->size());
    appendLittleEndian<std::uint32_t>(packet, static_cast<std::uint32_t>(kHeaderLength + xml->size()));
    appendLittleEndian<std::uint32_t>(packet, kProtocolVersion);
    appendLittleEndian<std::uint32_t>(packet, kPlistMessageType);
    appendLittleEndian<std::uint32_t>(packet, tag);
    packet.insert(packet.end(), xml->begin(), xml->end());
    return packet;
}

bool USBMuxProtocol::writeAll(int fd, ByteView data) {
    std::size_t offset = 0;
    while (offset < data.size()) {
        const ssize_t written = ::send(fd, data.data() + offset, data.size() - offset, MSG_NOSIGNAL);
        if (written > 0) {
            offset += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

std::optional<Bytes> USBMuxProtocol::readExact(int fd, std::size_t count) {
    Bytes bytes(count);
    std::size_t offset = 0;
    while (offset < count) {
        const ssize_t got = ::read(fd, bytes.data() + offset, count - offset);
        if (got > 0) {
            offset += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

std::optional<PlistDictionary> USBMuxProtocol::readPlistPacket(int fd) {
    const auto header = readExact(fd, kHeaderLength);
    if (!header) return std::nullopt;
    const auto length = readLittleEndian<std::uint32_t>(*header, 0);
    if (length < kMinimumPacketLength || length > kMaximumPacketLength) return std::nullopt;
    const auto body = readExact(fd, length - kHeaderLength);
    if (!body) return std::nullopt;
    return PlistDictionary::parse(*body);
}

PlistDictionary USBMuxProtocol::listenRequest() {
    PlistDictionary request;
    request.setString("MessageType", "Listen");
    setClientIdentity(request);
    return request;
}

PlistDictionary USBMuxProtocol::connectRequest(std::int64_t deviceID, std::uint16_t port) {
    PlistDictionary request;
    request.setString("MessageType", "Connect");
    request.setInteger("DeviceID", static_cast<std::uint64_t>(deviceID));
    request.setInteger("PortNumber", static_cast<std::uint16_t>((port >> 8) | (port << 8)));
    setClientIdentity(request);
    return request;
}

bool USBMuxProtocol::isSuccessReply(const PlistDictionary& reply) { return reply.integer("Number") == 0; }

}  // namespace ravu
