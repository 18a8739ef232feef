/*
 * Exercises the cipher that seals bytes under a shared secret and the frame codec built on top of
 * it. Sending encodes a message to JSON, seals it into a box and puts a four-byte big-endian
 * length in front. Receiving reads that length from the first four bytes, then opens the box and
 * decodes what is left. The tests keep the stages' failures apart: invalidFrameLength for the
 * length, authenticationFailed for the box, DecodingError for contents that opened but make no
 * message.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "core/protocol/ProtocolFailure.h"
#include "core/protocol/RavuControlMessage.h"
#include "core/protocol/RavuDatagram.h"
#include "core/protocol/RavuProtocolError.h"
#include "core/protocol/RavuSecurity.h"
#include "core/support/ChaChaPoly.h"
#include "testing/Hex.h"

namespace ravu {
namespace {

using Code = RavuProtocolError::Code;
using testing::fromHex;
using testing::protocolFailure;

// The bytes 0 to 31, exactly the size a cipher accepts. Boxes still differ from run to run because
// the nonce is not fixed.
const Bytes kSecret = fromHex("000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0");

TEST(RavuConstants, FixedNumbers) {
    EXPECT_EQ(RavuConstants::protocolVersion, 1);
    EXPECT_EQ(RavuConstants::bonjourServiceType, "_ravu._tcp");
    EXPECT_EQ(RavuConstants::defaultTCPPort, 47820);
    EXPECT_EQ(RavuConstants::defaultUDPPort, 47821);
    EXPECT_EQ(RavuConstants::usbListenPort, 47822);
    // The limit counts the box but not the four length bytes before it, so the longest frame on
    // the wire is 4194308 bytes.
    EXPECT_EQ(RavuConstants::maxFrameBytes, 4 * 1024 * 1024);
}

TEST(RavuCipher, AcceptsOnlyThirtyTwoByteSecrets) {
    // 31 and 33 sit on either side of the accepted size, so a check for a minimum or a maximum
    // alone would fail here.
    for (std::size_t length : {0u, 16u, 31u, 33u, 64u}) {
        EXPECT_EQ(protocolFailure([&] { RavuCipher{Bytes(length, 1)}; }), Code::authenticationFailed) << length;
    }
    const Bytes secret = RavuCipher::generateSecret();
    ASSERT_EQ(secret.size(), 32u);
    EXPECT_NE(secret, RavuCipher::generateSecret());
    // Two separately built ciphers share nothing but the secret, as two devices would.
    const RavuCipher sealer(secret);
    const RavuCipher opener(secret);
    const Bytes plaintext = {1, 2, 3};
    EXPECT_EQ(opener.open(sealer.seal(plaintext)), plaintext);
}

TEST(RavuCipher, BoxIsNonceCiphertextTag) {
    const RavuCipher cipher(kSecret);
    const Bytes plaintext(100, 0x5A);
    const Bytes first = cipher.seal(plaintext);
    const Bytes second = cipher.seal(plaintext);
    // The 28 extra bytes are a 12-byte nonce in front and a 16-byte tag at the end.
    EXPECT_EQ(first.size(), plaintext.size() + 28);
    // The first 12 bytes must differ although key and plaintext are the same: ChaCha20-Poly1305
    // loses its secrecy when a nonce is used twice under one key.
    EXPECT_NE(Bytes(first.begin(), first.begin() + 12), Bytes(second.begin(), second.begin() + 12));
    EXPECT_EQ(cipher.open(first), plaintext);
    EXPECT_EQ(cipher.open(second), plaintext);
    // The layout is the primitive's combined form under the secret used as it is.
    EXPECT_EQ(chacha_poly::open(SymmetricKey::fromBytes(kSecret), first), plaintext);

    const Bytes empty = cipher.seal({});
    EXPECT_EQ(empty.size(), 28u);
    EXPECT_EQ(cipher.open(empty), Bytes{});
}

// Whichever way a box fails, open() says authenticationFailed and openIfAuthentic() nothing.
TEST(RavuCipher, EveryFailureToOpenIsAuthenticationFailed) {
    const RavuCipher cipher(kSecret);
    const Bytes plaintext{0x06, 0x02, 0x01, 0, 0, 0, 0, 0, 0};
    const Bytes box = cipher.seal(plaintext);
    const auto fails = [](const RavuCipher& opener, const Bytes& bytes) {
        return protocolFailure([&] { (void)opener.open(bytes); }) == Code::authenticationFailed &&
               !opener.openIfAuthentic(bytes);
    };
    // Flips one bit at a time through nonce, ciphertext and tag: 9 + 28 = 37 bytes, so 296 boxes.
    // Bit 13, for example, is byte 1 with mask 0x20.
    for (std::size_t bit = 0; bit < box.size() * 8; ++bit) {
        Bytes altered = box;
        altered[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_TRUE(fails(cipher, altered)) << bit;
    }
    // 27 bytes is one short of the 28 that even an empty plaintext needs.
    for (std::size_t length : {0u, 1u, 12u, 27u}) EXPECT_TRUE(fails(cipher, Bytes(length, 0))) << length;
    EXPECT_TRUE(fails(RavuCipher(RavuCipher::generateSecret()), box));
    EXPECT_TRUE(fails(cipher, Bytes(box.begin(), box.end() - 1)));
    // The unaltered box still opens after all those failures, which shows the cipher keeps no
    // state from them.
    EXPECT_EQ(cipher.openIfAuthentic(box), plaintext);
}

TEST(RavuCipher, OneCipherServesManyThreadsAtOnce) {
    // One const cipher is shared by reference between all the threads, without a lock.
    const RavuCipher cipher(kSecret);
    const Bytes foreignBox = RavuCipher(RavuCipher::generateSecret()).seal(Bytes(40, 1));
    std::atomic<int> mismatches = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the thread is already running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Lengths run from 0 to 302 and the fill byte is the thread's number, so a buffer
                // mixed up between threads shows as a mismatch.
                const Bytes plaintext(static_cast<std::size_t>(i + t), static_cast<std::uint8_t>(t));
                if (cipher.open(cipher.seal(plaintext)) != plaintext) ++mismatches;
                try {
                    (void)cipher.open(foreignBox);  // failures leave nothing behind for the next call
                    ++mismatches;
                } catch (const RavuProtocolError&) {
                }
            }
        });
    }
    // Joining comes before the count is read and before the cipher, which the threads hold by
    // reference, goes away.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, 0);
}

TEST(RavuFrameCodec, ReadFrameLengthBounds) {
    const std::pair<const char*, std::int64_t> accepted[] = {
        {"00000001", 1}, {"00000100", 256}, {"003fffff", 4194303}, {"00400000", 4194304}};
    for (const auto& [hex, length] : accepted) EXPECT_EQ(RavuFrameCodec::readFrameLength(fromHex(hex)), length) << hex;
    // Zero and 00400001, one above the limit, are refused. 80000000 and ffffffff would turn
    // negative if read as signed 32-bit numbers. The last three have 0, 3 and 5 bytes instead of
    // 4.
    for (const char* hex : {"00000000", "00400001", "01000000", "80000000", "ffffffff", "", "000001", "0000000100"}) {
        EXPECT_EQ(protocolFailure([&] { (void)RavuFrameCodec::readFrameLength(fromHex(hex)); }),
                  Code::invalidFrameLength)
            << hex;
    }
}

TEST(RavuFrameCodec, FrameIsBigEndianLengthThenBox) {
    const RavuCipher cipher(kSecret);
    const std::string json = "{\"wakeDisplay\":{}}";
    const Bytes frame = RavuFrameCodec::sealFrame(asBytes(json), cipher);
    // The JSON is 18 bytes, so the box is 46 and the frame 50. A length below 256 leaves the first
    // three header bytes zero and puts 46 in the last.
    ASSERT_EQ(frame.size(), 4 + json.size() + 28);
    const ByteView header = ByteView(frame).first(4);
    EXPECT_EQ(header[0], 0);
    EXPECT_EQ(header[1], 0);
    EXPECT_EQ(header[2], 0);
    EXPECT_EQ(header[3], json.size() + 28);
    const auto length = RavuFrameCodec::readFrameLength(header);
    EXPECT_EQ(asText(cipher.open(ByteView(frame).subspan(4, static_cast<std::size_t>(length)))), json);
}

TEST(RavuFrameCodec, LargestFrameIsFourMebibytes) {
    const RavuCipher cipher(kSecret);
    // 4194304 - 28 = 4194276 bytes of plaintext fill the box exactly to the limit.
    const std::size_t largestPlaintext = static_cast<std::size_t>(RavuConstants::maxFrameBytes) - 28;
    Bytes plaintext(largestPlaintext, 'a');
    const Bytes frame = RavuFrameCodec::sealFrame(plaintext, cipher);
    ASSERT_EQ(frame.size(), 4'194'308u);
    EXPECT_EQ(RavuFrameCodec::readFrameLength(ByteView(frame).first(4)), RavuConstants::maxFrameBytes);
    EXPECT_EQ(cipher.open(ByteView(frame).subspan(4)), plaintext);

    // One more byte makes a box of 4194305, which the sender refuses with the same code the reader
    // would give for that length.
    plaintext.push_back('a');
    EXPECT_EQ(protocolFailure([&] { (void)RavuFrameCodec::sealFrame(plaintext, cipher); }), Code::invalidFrameLength);
}

TEST(RavuFrameCodec, OneByteBodyFailsToOpen) {
    const RavuCipher cipher(kSecret);
    // The length reader checks the range alone and lets 1 through, although no box is that short.
    // The refusal comes from open().
    ASSERT_EQ(RavuFrameCodec::readFrameLength(fromHex("00000001")), 1);
    EXPECT_EQ(protocolFailure([&] { (void)cipher.open(Bytes{0x42}); }), Code::authenticationFailed);
}

TEST(RavuFrameCodec, BoxOfAFrameOpensAsADatagramBoxAndFailsOnlyAsADatagram) {
    // Nothing in a box says what it holds: only the plaintext's own form does.
    const RavuCipher cipher(kSecret);
    const Bytes frame = RavuFrameCodec::sealFrame(asBytes("{\"releaseAll\":{}}"), cipher);
    // Opening succeeds here, so the error below comes from the datagram decoder and not from the
    // cipher.
    const Bytes plaintext = cipher.open(ByteView(frame).subspan(4));
    EXPECT_EQ(protocolFailure([&] { (void)RavuDatagram::decode(plaintext); }), Code::invalidDatagramTag);
}

RavuControlMessage typeText(std::string text) { return msg::TypeText{std::move(text)}; }

TEST(RavuFrameCodec, MessagesRoundTripThroughFrames) {
    const RavuCipher cipher(kSecret);
    const RavuControlMessage messages[] = {
        typeText("héllo \"world\""),
        msg::KeyEvent{KeyEvent{"a", true, {KeyModifier::command, KeyModifier::shift}, false}},
        msg::WakeDisplay{},
        msg::Datagram{RavuDatagram::ping(258).encode()},
    };
    for (const auto& message : messages) {
        const Bytes frame = RavuFrameCodec::encode(message, cipher);
        const auto length = RavuFrameCodec::readFrameLength(ByteView(frame).first(4));
        ASSERT_EQ(frame.size(), 4 + static_cast<std::size_t>(length));
        // The length covers the encoded message plus nonce and tag, with nothing else in between.
        EXPECT_EQ(static_cast<std::size_t>(length), encodeControlMessage(message).size() + 28);
        EXPECT_EQ(RavuFrameCodec::decodePayload(ByteView(frame).subspan(4), cipher), message) << caseName(message);
    }
}

TEST(RavuFrameCodec, LargestMessageFillsFourMebibytes) {
    const RavuCipher cipher(kSecret);
    // The size of the JSON around an empty text. An 'x' needs no escaping, so each one adds
    // exactly one byte and the largest text can be computed by subtraction.
    const std::size_t envelope = encodeControlMessage(typeText("")).size();
    const std::size_t largestText = static_cast<std::size_t>(RavuConstants::maxFrameBytes) - 28 - envelope;
    const Bytes frame = RavuFrameCodec::encode(typeText(std::string(largestText, 'x')), cipher);
    EXPECT_EQ(frame.size(), 4'194'308u);
    EXPECT_EQ(RavuFrameCodec::decodePayload(ByteView(frame).subspan(4), cipher),
              typeText(std::string(largestText, 'x')));
    EXPECT_EQ(
        protocolFailure([&] { (void)RavuFrameCodec::encode(typeText(std::string(largestText + 1, 'x')), cipher); }),
        Code::invalidFrameLength);
}

TEST(RavuFrameCodec, EncodingErrorsPassThrough) {
    const RavuCipher cipher(kSecret);
    // JSON has no form for NaN, so the encoder throws. The codec must hand that EncodingError on
    // unchanged instead of turning it into a protocol error.
    const RavuControlMessage message = msg::PointerAbsolute{
        AbsolutePointerAction{std::numeric_limits<double>::quiet_NaN(), 0.5, 0, AbsolutePointerAction::Action::move}};
    EXPECT_THROW((void)RavuFrameCodec::encode(message, cipher), EncodingError);
}

TEST(RavuFrameCodec, BodiesThatDoNotOpenOrDecode) {
    const RavuCipher cipher(kSecret);
    EXPECT_EQ(protocolFailure([&] { (void)RavuFrameCodec::decodePayload(Bytes{0x42}, cipher); }),
              Code::authenticationFailed);
    // The JSON inside is a valid message, but it was sealed under another secret and is never
    // looked at.
    const Bytes foreign = RavuCipher(RavuCipher::generateSecret()).seal(asBytes("{\"wakeDisplay\":{}}"));
    EXPECT_EQ(protocolFailure([&] { (void)RavuFrameCodec::decodePayload(foreign, cipher); }),
              Code::authenticationFailed);

    // Opens, but holds a pairing message or no JSON at all: the decoder's error, not authentication.
    const std::pair<std::string, std::string_view> bodies[] = {
        {R"({"request":{"_0":{}}})", coding_text::kInvalidNumberOfKeys},
        {"not json", coding_text::kNotValidJson},
        {R"({"typeText":{}})", coding_text::kKeyNotFound},
    };
    // Each body is sealed with the right key, so decodePayload gets past the cipher and fails in
    // the JSON step.
    for (const auto& [plaintext, description] : bodies) {
        try {
            (void)RavuFrameCodec::decodePayload(cipher.seal(asBytes(plaintext)), cipher);
            ADD_FAILURE() << plaintext;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.description(), description) << plaintext;
        }
    }
}

}  // namespace
}  // namespace ravu
