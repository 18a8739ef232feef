/*
 * Checks the cipher, the control frames and the datagrams against a second implementation, a
 * Python peer that is run with a command, the secret in hex and lines of input. In each test what
 * one side seals the other must open, in both directions, so an error that sealing and opening
 * share on one side still shows.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/protocol/PythonPeer.h"
#include "core/protocol/RavuControlMessage.h"
#include "core/protocol/RavuDatagram.h"
#include "core/protocol/RavuSecurity.h"
#include "testing/Hex.h"

namespace ravu {
namespace {

using testing::fromHex;
using testing::pythonPeer;
using testing::runPythonPeer;
using testing::toHex;

class SecurityInterop : public ::testing::Test {
protected:
    // Must stay the first member: cipher and secretHex are initialised from it, in order of
    // declaration. GoogleTest builds a new fixture for each test, so each test gets its own
    // secret.
    const Bytes secret = RavuCipher::generateSecret();
    const RavuCipher cipher{secret};
    const std::string secretHex = toHex(secret);
};

TEST_F(SecurityInterop, BoxesOpenBothWays) {
    // An empty text, a nine-byte one and one longer than 65535 bytes, which a 16-bit length could
    // not hold.
    const std::vector<Bytes> plaintexts = {Bytes{}, Bytes{0x06, 1, 2, 3, 4, 5, 6, 7, 8}, Bytes(70'000, 0xC3)};
    std::vector<std::string> ours;
    std::vector<std::string> plainHex;
    for (const auto& plaintext : plaintexts) {
        ours.push_back(toHex(cipher.seal(plaintext)));
        plainHex.push_back(toHex(plaintext));
    }
    // One run handles the whole batch. Answers are matched to inputs by index, so the peer has to
    // keep their order.
    const auto sealedByPeer = pythonPeer({"seal", secretHex}, plainHex);
    const auto openedByPeer = pythonPeer({"open", secretHex}, ours);
    for (std::size_t i = 0; i < plaintexts.size(); ++i) {
        EXPECT_EQ(cipher.open(fromHex(sealedByPeer[i])), plaintexts[i]) << i;
        EXPECT_EQ(openedByPeer[i], plainHex[i]) << i;
    }
    // The peer refuses what another key sealed.
    const RavuCipher other(RavuCipher::generateSecret());
    // runPythonPeer is used here because the exit code is the result being tested.
    EXPECT_EQ(runPythonPeer({"open", secretHex}, {toHex(other.seal(Bytes{1}))}).exitCode, 1);
}

TEST_F(SecurityInterop, ControlFramesOpenBothWays) {
    const std::string json = R"({"typeText":{"_0":"héllo"}})";
    // The accented letter takes two bytes in UTF-8, so a length counted in characters would come
    // out one short.
    const Bytes frame = fromHex(pythonPeer({"frame", secretHex}, toHex(asBytes(json))));
    const auto length = RavuFrameCodec::readFrameLength(ByteView(frame).first(4));
    ASSERT_EQ(frame.size(), 4 + static_cast<std::size_t>(length));
    EXPECT_EQ(RavuFrameCodec::decodePayload(ByteView(frame).subspan(4), cipher),
              RavuControlMessage(msg::TypeText{"héllo"}));

    const RavuControlMessage message = msg::KeyEvent{KeyEvent{"c", true, {KeyModifier::command}, false}};
    const std::string opened = pythonPeer({"unframe", secretHex}, toHex(RavuFrameCodec::encode(message, cipher)));
    // Compares decoded messages rather than text, so the order of JSON keys does not matter.
    EXPECT_EQ(decodeControlMessage(asText(fromHex(opened))), message);
}

TEST_F(SecurityInterop, DatagramsOpenBothWays) {
    // The fractions are exact in binary, so they survive the trip through float and JSON
    // unchanged. 18446744073709551615 is the largest unsigned 64-bit value and would lose digits
    // if it passed through a double.
    const std::vector<std::pair<std::string, RavuDatagram>> cases = {
        {R"({"case":"pointerMove","dx":1.5,"dy":-2.25})", RavuDatagram::pointerMove(1.5f, -2.25f)},
        {R"({"case":"scroll","dx":0.5,"dy":3.0,"phase":4})",
         RavuDatagram::scroll(0.5f, 3.0f, RavuDatagram::ScrollPhase::momentum)},
        {R"({"case":"click","button":1,"count":2})", RavuDatagram::click(RavuDatagram::MouseButton::right, 2)},
        {R"({"case":"pointerButton","button":2,"isDown":1})",
         RavuDatagram::pointerButton(RavuDatagram::MouseButton::middle, true)},
        {R"({"case":"pinchZoom","delta":-0.125})", RavuDatagram::pinchZoom(-0.125f)},
        {R"({"case":"ping","timestampMicros":1767175200123456})", RavuDatagram::ping(1767175200123456ULL)},
        {R"({"case":"pong","timestampMicros":18446744073709551615})", RavuDatagram::pong(18446744073709551615ULL)},
    };
    std::vector<std::string> descriptions;
    std::vector<std::string> ours;
    for (const auto& [description, datagram] : cases) {
        descriptions.push_back(description);
        ours.push_back(toHex(cipher.seal(datagram.encode())));
    }
    const auto sealedByPeer = pythonPeer({"seal-datagram", secretHex}, descriptions);
    const auto openedByPeer = pythonPeer({"open-datagram", secretHex}, ours);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(RavuDatagram::decode(cipher.open(fromHex(sealedByPeer[i]))), cases[i].second) << descriptions[i];
        // Parsing both sides makes spacing and key order irrelevant.
        EXPECT_EQ(nlohmann::json::parse(openedByPeer[i]), nlohmann::json::parse(descriptions[i])) << descriptions[i];
    }
}

}  // namespace
}  // namespace ravu
