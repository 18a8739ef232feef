#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "companion/network/PlistDictionary.h"
#include "core/support/Bytes.h"

namespace ravu {

// The few operations of the USB multiplexing daemon's property-list protocol that the bridge
// needs. A packet is a 16-byte little-endian header (total length, version 1, message type 8,
// tag) and an XML property-list body. Every call blocks; sockets are opened with send and receive
// timeouts so that a daemon that stops answering cannot hold a caller forever.
struct USBMuxProtocol {
    USBMuxProtocol() = delete;

    static constexpr const char* kDefaultSocketPath = "/var/run/usbmuxd";
    static constexpr std::size_t kHeaderLength = 16;
    static constexpr std::uint32_t kMinimumPacketLength = 17;  // a header without a body is refused
    static constexpr std::uint32_t kMaximumPacketLength = 1'048'576;

    // A connected, blocking stream socket to the daemon, or absent. A path longer than a UNIX
    // socket address holds is refused.
    static std::optional<int> openUnixSocket(const std::string& path, std::chrono::milliseconds ioTimeout);
    // Limits each blocking read on `fd`; zero waits without limit.
    static void setReceiveTimeout(int fd, std::chrono::milliseconds timeout);

    static std::optional<Bytes> encodePlistPacket(const PlistDictionary& body, std::uint32_t tag);
    static bool writeAll(int fd, ByteView data);
    static std::optional<Bytes> readExact(int fd, std::size_t count);
    // The dictionary of the next packet; absent on end of stream, a read failure or timeout, a
    // length outside 17 to 1,048,576, or a body that is not a dictionary property list.
    static std::optional<PlistDictionary> readPlistPacket(int fd);

    static PlistDictionary listenRequest();
    // The port travels in network byte order read as a host integer: 47822 is sent as 52922.
    static PlistDictionary connectRequest(std::int64_t deviceID, std::uint16_t port);
    // A reply succeeded when its "Number" is the integer 0.
    static bool isSuccessReply(const PlistDictionary& reply);
};

}  // namespace ravu
