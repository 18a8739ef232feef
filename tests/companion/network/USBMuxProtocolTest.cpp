/*
 * Checks how packets and property lists are written and read, without a bridge or a daemon.
 * Requests are built in memory and taken apart byte by byte, while reading is tested through a
 * connected pair of sockets with a thread as the sender. Bodies come from three sources: XML text,
 * the plist library, and a small binary writer for strings the library's C-string calls cannot
 * express. Headers are built separately from bodies, so a test can make the two disagree.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <thread>

#include "companion/network/USBMuxProtocol.h"
#include "testing/companion/network/ChannelTestSupport.h"

namespace ravu::test {
namespace {

std::uint32_t littleEndianAt(const Bytes& bytes, std::size_t offset) {
    // The top byte is widened to unsigned before its shift; as a plain int, a value of 128 or more
    // would be shifted into the sign bit.
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | std::uint32_t{bytes[offset + 3]} << 24;
}

// The length is the one for the whole packet, so callers add 16 for the header to the body's size.
// It is not checked against any body.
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

// The padding goes after the closing tag, where spaces leave the dictionary unchanged. This lets a
// test grow a valid body to an exact size.
std::string xmlDictionary(const std::string& padding = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Number</key><integer>0"
           "</integer></dict></plist>" +
           padding;
}

TEST(USBMuxProtocol, PacketIsALittleEndianHeaderAndAnXmlBody) {
    PlistDictionary body;
    body.setString("MessageType", "Listen");
    // The four bytes of the tag all differ, so any mistake in their order shows: in the packet
    // they must be 4, 3, 2, 1.
    const auto packet = USBMuxProtocol::encodePlistPacket(body, 0x01020304);
    ASSERT_TRUE(packet.has_value());
    // The length field covers the 16 header bytes as well as the XML.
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
    // The swap is easy to see here: bytes 01 02 become 02 01, so port 258 is sent as 513.
    EXPECT_EQ(USBMuxProtocol::connectRequest(3, 0x0102).integer("PortNumber"), 0x0201);
}

TEST(USBMuxProtocol, OnlyANumberOfZeroIsSuccess) {
    // A string "0" and a reply without a Number both count as failure, so an unclear answer is
    // never taken for consent.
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
    // The body fills up to 1,048,576 - 16 = 1,048,560 bytes, which together with the header is
    // exactly the largest accepted length.
    const std::string largest = xmlDictionary(std::string(1'048'576 - 16 - xmlDictionary().size(), ' '));
    plist_t root = plist_new_dict();
    // The dictionary takes over the number node, so freeing the root frees both.
    plist_dict_set_item(root, "Number", plist_new_uint(0));
    char* binary = nullptr;
    std::uint32_t binaryLength = 0;
    plist_to_bin(root, &binary, &binaryLength);
    // Copied with its length, because binary data contains NUL bytes. The buffer comes from the
    // library and is released separately from the tree.
    const std::string binaryBody(binary, binaryLength);
    std::free(binary);
    plist_free(root);

    struct Case {
        const char* name;
        Bytes header;
        std::string body;
        bool accepted;
    };
    // The packet above the largest length really carries its extra byte, so it is refused for its
    // size and not for missing data. The array body is exactly 40 bytes long with its three
    // spaces, so only its root is wrong. A length of 3 is less than the header it must include;
    // taking 16 from it unsigned would wrap to a huge size.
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
        // Writes from a second thread, since the largest packet may not fit the socket's buffer
        // and would block a single thread before it could read. Shutting down the sending side
        // gives the cut-short cases an end of stream; without it the reader would wait for the
        // missing bytes.
        std::thread writer([&] {
            Bytes bytes = testCase.header;
            bytes.insert(bytes.end(), testCase.body.begin(), testCase.body.end());
            writeAllTo(pair.peer, bytes);
            ::shutdown(pair.peer, SHUT_WR);
        });
        const auto packet = USBMuxProtocol::readPlistPacket(pair.channelSide);
        ::close(pair.channelSide);  // a refused packet is not read further: the writer must not wait
        // The writer uses the peer descriptor, so it must have finished before that is closed.
        writer.join();
        ::close(pair.peer);
        EXPECT_EQ(packet.has_value(), testCase.accepted);
        if (packet) {
            EXPECT_EQ(packet->integer("Number"), 0);
        }
    }
}

// A binary property list built by hand, so that its strings can hold any byte: objects are
// added one by one and the last one added is the root.
class BinaryPlist {
public:
    // The upper half of the first byte gives the type and the lower half the length:
    // "ConnectionType" has 14 characters and starts with 0x5E. A lower half of 15 would announce a
    // separate length, which this writer does not produce.
    std::uint8_t string(const std::string& text) {
        Bytes object{static_cast<std::uint8_t>(0x50 | text.size())};  // ASCII, shorter than 15
        object.insert(object.end(), text.begin(), text.end());
        return add(std::move(object));
    }
    // UTF-16 text of ASCII characters (the ASCII form above is cut at a NUL by the reader).
    std::uint8_t utf16String(const std::string& text) {
        // The length counts characters, not bytes, and each character is stored high byte first.
        // "A\0B" gives 0x63 and then 0 65 0 0 0 66.
        Bytes object{static_cast<std::uint8_t>(0x60 | text.size())};
        for (const char character : text) object.insert(object.end(), {0, static_cast<std::uint8_t>(character)});
        return add(std::move(object));
    }
    std::uint8_t integer(std::uint8_t value) { return add({0x10, value}); }
    // Members are pairs of object numbers returned by earlier calls. The format wants all the keys
    // first and then the values in the same order, hence two loops.
    std::uint8_t dictionary(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& members) {
        Bytes object{static_cast<std::uint8_t>(0xD0 | members.size())};
        for (const auto& member : members) object.push_back(member.first);
        for (const auto& member : members) object.push_back(member.second);
        return add(std::move(object));
    }
    // Puts the objects after the 8-byte signature, then a table of their offsets, then a 32-byte
    // trailer. Offsets take one byte each, so objects and signature must stay below 256 bytes. The
    // `flat` list below has objects at 8, 20, 27, 34 and 36, and its table at 41.
    std::string bytes() const {
        std::string out = "bplist00";
        Bytes offsets;
        for (const Bytes& object : m_objects) {
            offsets.push_back(static_cast<std::uint8_t>(out.size()));
            out.append(object.begin(), object.end());
        }
        const auto tableOffset = static_cast<std::uint8_t>(out.size());
        out.append(offsets.begin(), offsets.end());
        // The two ones say that offsets and object numbers take one byte each. The three 8-byte
        // numbers after them, high byte first, are the object count, the root's number (the last
        // object) and the offset table's position.
        const Bytes trailer = {0, 0, 0, 0, 0, 0, 1, 1,
                               0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(m_objects.size()),
                               0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(m_objects.size() - 1),
                               0, 0, 0, 0, 0, 0, 0, tableOffset};
        out.append(trailer.begin(), trailer.end());
        return out;
    }

private:
    // The returned number is the object's position, starting at 0, and is what dictionaries use to
    // refer to it.
    std::uint8_t add(Bytes object) {
        m_objects.push_back(std::move(object));
        return static_cast<std::uint8_t>(m_objects.size() - 1);
    }
    std::vector<Bytes> m_objects;
};

// A daemon's strings may hold any bytes; one holding a NUL reads as absent, at any depth and in
// either property-list format, and a key holding one names no member we ask for.
TEST(PlistDictionary, StringsHoldingANulByteReadAsAbsent) {
    using namespace std::string_literals;
    const auto xml = [](const std::string& members) {
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"s + members + "</dict></plist>";
    };
    BinaryPlist flat;
    flat.dictionary(
        {{flat.string("MessageType"), flat.utf16String("A\0B"s)}, {flat.string("Number"), flat.integer(0)}});
    BinaryPlist deep;
    // The inner dictionary is added first so that its number can serve as a value; the outer one
    // comes last and is therefore the root.
    const auto properties = deep.dictionary({{deep.string("ConnectionType"), deep.utf16String("Net\0work"s)},
                                             {deep.string("SerialNumber"), deep.string("ABC")}});
    deep.dictionary({{deep.string("MessageType"), deep.string("Attached")}, {deep.string("Properties"), properties}});
    BinaryPlist keyed;
    // Without its NUL byte this key would read "MessageType", so a reader that dropped the byte
    // would wrongly find the member.
    keyed.dictionary({{keyed.utf16String("Message\0Type"s), keyed.string("Attached")}});

    const std::vector<std::pair<const char*, std::string>> flatBodies = {
        {"XML", xml("<key>MessageType</key><string>A\0B</string><key>Number</key><integer>0</integer>"s)},
        {"binary", flat.bytes()}};
    for (const auto& [name, body] : flatBodies) {
        SCOPED_TRACE(name);
        const auto parsed = PlistDictionary::parse(asBytes(body));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->string("MessageType"), std::nullopt);
        // The member is there but its string is unreadable, so string() gives nothing while
        // contains() still says yes. The number beside it stays readable.
        EXPECT_TRUE(parsed->contains("MessageType"));
        EXPECT_EQ(parsed->integer("Number"), 0);
    }
    const std::vector<std::pair<const char*, std::string>> deepBodies = {
        {"XML", xml("<key>MessageType</key><string>Attached</string>"
                    "<key>Properties</key><dict><key>ConnectionType</key><string>Net\0work</string>"
                    "<key>SerialNumber</key><string>ABC</string></dict>"s)},
        {"binary", deep.bytes()}};
    for (const auto& [name, body] : deepBodies) {
        SCOPED_TRACE(name);
        const auto parsed = PlistDictionary::parse(asBytes(body));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->string("MessageType"), "Attached");
        const auto inner = parsed->dictionary("Properties");
        ASSERT_TRUE(inner.has_value());
        EXPECT_EQ(inner->string("ConnectionType"), std::nullopt);
        // One bad string costs only itself: its neighbour in the same inner dictionary is still
        // read.
        EXPECT_EQ(inner->string("SerialNumber"), "ABC");
    }
    for (const auto& body : {xml("<key>Message\0Type</key><string>Attached</string>"s), keyed.bytes()}) {
        const auto parsed = PlistDictionary::parse(asBytes(body));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->string("MessageType"), std::nullopt);
    }
}

TEST(USBMuxProtocol, SocketPathsThatCannotBeReachedGiveNoSocket) {
    // A UNIX socket address has room for about a hundred characters, so 200 cannot fit and must
    // not be cut to some other path.
    EXPECT_FALSE(USBMuxProtocol::openUnixSocket(std::string(200, 'a'), 100ms).has_value()) << "path too long";
    EXPECT_FALSE(USBMuxProtocol::openUnixSocket("/nonexistent/usbmuxd", 100ms).has_value());
}

TEST(USBMuxProtocol, ReadsGiveUpAfterTheReceiveTimeout) {
    const ConnectedPair pair = unixSocketPair();
    // The peer stays open and sends nothing, so there is no end of stream and only the timeout can
    // end the read.
    USBMuxProtocol::setReceiveTimeout(pair.channelSide, 50ms);
    EXPECT_FALSE(USBMuxProtocol::readPlistPacket(pair.channelSide).has_value());
    ::close(pair.channelSide);
    ::close(pair.peer);
}

}  // namespace
}  // namespace ravu::test
