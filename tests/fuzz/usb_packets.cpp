// What the USB multiplexing daemon sends: a packet as the bridge reads it from its socket, and
// the property-list body's values as the bridge reads them (in the XML or the binary form).

#include <plist/plist.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "FuzzTarget.h"
#include "companion/network/USBMuxProtocol.h"

namespace ravu::fuzz {
namespace {

// Reads every value the bridge looks at.
void readAsTheBridgeDoes(const PlistDictionary& event) {
    (void)event.integer("DeviceID");
    (void)event.integer("Number");
    (void)event.string("MessageType");
    (void)event.contains("Properties");
    if (const auto properties = event.dictionary("Properties")) {
        (void)properties->string("ConnectionType");
        (void)properties->integer("DeviceID");
        if (const auto nested = properties->dictionary("Properties")) (void)nested->string("ConnectionType");
    }
}

// The packet through a real socket, as the bridge receives it: the writer ends the stream, so a
// body shorter than its header says ends the read.
void readAsAPacket(ByteView packet) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
    std::thread writer([&] {
        USBMuxProtocol::writeAll(ends[1], packet);
        ::shutdown(ends[1], SHUT_WR);
    });
    if (const auto event = USBMuxProtocol::readPlistPacket(ends[0])) readAsTheBridgeDoes(*event);
    ::close(ends[0]);  // a refused packet is not read further: the writer must not wait
    writer.join();
    ::close(ends[1]);
}

std::string binaryForm(const PlistDictionary& dictionary) {
    const auto xml = dictionary.toXML();
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(xml->data()), static_cast<std::uint32_t>(xml->size()), &root);
    char* binary = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &binary, &length);
    plist_free(root);
    std::string bytes(binary, length);
    std::free(binary);
    return bytes;
}

}  // namespace

std::vector<std::string> fuzzSeeds() {
    PlistDictionary attached;
    attached.setString("MessageType", "Attached");
    attached.setInteger("DeviceID", 5);
    PlistDictionary properties;
    properties.setString("ConnectionType", "USB");
    properties.setInteger("DeviceID", 5);
    attached.setDictionary("Properties", properties);
    PlistDictionary detached;
    detached.setString("MessageType", "Detached");
    detached.setInteger("DeviceID", 5);
    PlistDictionary reply;
    reply.setString("MessageType", "Result");
    reply.setInteger("Number", 0);
    std::vector<std::string> seeds;
    for (const PlistDictionary* body : {&attached, &detached, &reply}) {
        seeds.push_back('P' + asSeed(*USBMuxProtocol::encodePlistPacket(*body, 7)));
        seeds.push_back('B' + binaryForm(*body));
    }
    seeds.push_back('P' + asSeed(*USBMuxProtocol::encodePlistPacket(USBMuxProtocol::listenRequest(), 1)));
    seeds.push_back('P' + asSeed(*USBMuxProtocol::encodePlistPacket(USBMuxProtocol::connectRequest(5, 47822), 2)));
    return seeds;
}

}  // namespace ravu::fuzz

// The first byte chooses: 'P' sends the rest as a packet through a socket, anything else reads it
// as a property-list body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const ravu::ByteView rest(data + 1, size - 1);
    if (data[0] == 'P') {
        ravu::fuzz::readAsAPacket(rest);
    } else if (const auto body = ravu::PlistDictionary::parse(rest)) {
        ravu::fuzz::readAsTheBridgeDoes(*body);
    }
    return 0;
}
