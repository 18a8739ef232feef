#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <thread>

#include "ChannelTestSupport.h"
#include "companion/network/USBMuxProtocol.h"

namespace ravu::test {
namespace {

std::uint32_t littleEndianAt(const Bytes& bytes, std::size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | std::uint32_t{bytes[offset + 3]} << 24;
}

Bytes headerFor(std::uint32_t length) {
    return {static_cast<std::uint8_t>(length),
            static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 24),
            1,
            0,
            0,
            0,
            8,
            0,
            0,
            0,
            9,
            0,
            0,
            0};
}

std::string xmlDictionary(const std::string& padding = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Number</key><integer>0"
           "</integer></dict></plist>" +
           padding;
}

TEST(USBMuxProtocol, PacketIsALittleEndianHeaderAndAnXmlBody) {
    PlistDictionary body;
    body.setString("MessageType", "Listen");
    const auto packet = USBMuxProtocol::encodePlistPacket(body, 0x01020304);
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(littleEndianAt(*packet, 0), packet->size());
    EXPECT_EQ(littleEndianAt(*packet, 4), 1u);
    EXPECT_EQ(littleEndianAt(*packet, 8), 8u);
    EXPECT_EQ(littleEndianAt(*packet, 12), 0x01020304u);
    const std::string xml(packet->begin() + 16, packet->end());
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
    EXPECT_NE(xml.find("<plist version=\"1.0\">"), std::string::npos);
    const auto parsed = PlistDictionary::parse(ByteView(*packet).subspan(16));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->string("MessageType"), "Listen");
}

TEST(USBMuxProtocol, ConnectRequestCarriesThePortInNetworkByteOrder) {
    const PlistDictionary request = USBMuxProtocol::connectRequest(3, 47822);
    EXPECT_EQ(request.integer("PortNumber"), 52922);
    EXPECT_EQ(request.integer("DeviceID"), 3);
    EXPECT_EQ(USBMuxProtocol::connectRequest(3, 0x0102).integer("PortNumber"), 0x0201);
}

TEST(USBMuxProtocol, OnlyANumberOfZeroIsSuccess) {
    const std::vector<std::pair<std::function<void(PlistDictionary&)>, bool>> replies = {
        {[](PlistDictionary& r) { r.setInteger("Number", 0); }, true},
        {[](PlistDictionary& r) { r.setInteger("Number", 1); }, false},
        {[](PlistDictionary& r) { r.setString("Number", "0"); }, false},
        {[](PlistDictionary&) {}, false},
    };
    for (const auto& [shape, success] : replies) {
        PlistDictionary reply;
        shape(reply);
        EXPECT_EQ(USBMuxProtocol::isSuccessReply(reply), success);
    }
}

// What readPlistPacket makes of the bytes a daemon sends, over a real socket.
TEST(USBMuxProtocol, PacketReadingAcceptsOnlyWellFormedDictionaries) {
    const std::string largest = xmlDictionary(std::string(1'048'576 - 16 - xmlDictionary().size(), ' '));
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "Number", plist_new_uint(0));
    char* binary = nullptr;
    std::uint32_t binaryLength = 0;
    plist_to_bin(root, &binary, &binaryLength);
    const std::string binaryBody(binary, binaryLength);
    std::free(binary);
    plist_free(root);

    struct Case {
        const char* name;
        Bytes header;
        std::string body;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"XML dictionary", headerFor(16 + xmlDictionary().size()), xmlDictionary(), true},
        {"binary dictionary", headerFor(16 + binaryBody.size()), binaryBody, true},
        {"largest length", headerFor(1'048'576), largest, true},
        {"length above the largest", headerFor(1'048'577), largest + " ", false},
        {"header without body", headerFor(16), "", false},
        {"length below the header", headerFor(3), "", false},
        {"array root", headerFor(16 + 40), "<plist version=\"1.0\"><array/></plist>   ", false},
        {"not a property list", headerFor(16 + 5), "hello", false},
        {"body cut short by the end of the stream", headerFor(16 + 500), xmlDictionary(), false},
        {"header cut short", Bytes{20, 0, 0}, "", false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const ConnectedPair pair = unixSocketPair();
        std::thread writer([&] {
            Bytes bytes = testCase.header;
            bytes.insert(bytes.end(), testCase.body.begin(), testCase.body.end());
            writeAllTo(pair.peer, bytes);
            ::shutdown(pair.peer, SHUT_WR);
        });
        const auto packet = USBMuxProtocol::readPlistPacket(pair.channelSide);
        ::close(pair.channelSide);  // a refused packet is not read further: the writer must not wait
        writer.join();
        ::close(pair.peer);
        EXPECT_EQ(packet.has_value(), testCase.accepted);
        if (packet) {
            EXPECT_EQ(packet->integer("Number"), 0);
        }
    }
}

TEST(USBMuxProtocol, SocketPathsThatCannotBeReachedGiveNoSocket) {
    EXPECT_FALSE(USBMuxProtocol::openUnixSocket(std::string(200, 'a'), 100ms).has_value()) << "path too long";
    EXPECT_FALSE(USBMuxProtocol::openUnixSocket("/nonexistent/usbmuxd", 100ms).has_value());
}

TEST(USBMuxProtocol, ReadsGiveUpAfterTheReceiveTimeout) {
    const ConnectedPair pair = unixSocketPair();
    USBMuxProtocol::setReceiveTimeout(pair.channelSide, 50ms);
    EXPECT_FALSE(USBMuxProtocol::readPlistPacket(pair.channelSide).has_value());
    ::close(pair.channelSide);
    ::close(pair.peer);
}

}  // namespace
}  // namespace ravu::test
