/*
 * Pins the wire format of RavuDatagram: a tag byte from 1 to 7, then little-endian numbers and
 * single range or flag bytes, with one exact length per tag. The tests compare encode and decode
 * with fixed bytes, then move on to unknown tags, wrong lengths, out-of-range bytes and a sweep
 * over short inputs. Two failures are kept apart throughout: invalidDatagramTag for empty input or
 * an unknown tag, and malformedDatagram for a known tag whose length or range byte is wrong.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "core/protocol/ProtocolFailure.h"
#include "core/protocol/RavuDatagram.h"
#include "core/protocol/RavuProtocolError.h"

namespace ravu {
namespace {

using Button = RavuDatagram::MouseButton;
using Phase = RavuDatagram::ScrollPhase;
using Code = RavuProtocolError::Code;

Code decodeError(const Bytes& bytes) {
    return testing::protocolFailure([&] { (void)RavuDatagram::decode(bytes); });
}

TEST(RavuDatagram, EncodesTheDocumentedByteLayouts) {
    // Ping's 258 is 0x0102 and is written low byte first as 02 01; 1.0f has the bits 0x3F800000
    // and becomes 00 00 80 3F. Literal bytes are needed because a round trip alone would not
    // notice a layout change made in both encode and decode.
    const std::pair<RavuDatagram, Bytes> cases[] = {
        {RavuDatagram::ping(258), {0x06, 0x02, 0x01, 0, 0, 0, 0, 0, 0}},
        {RavuDatagram::pointerMove(1.0f, -2.0f), {0x01, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}},
        {RavuDatagram::scroll(0.5f, 0.0f, Phase::momentum), {0x02, 0, 0, 0, 0x3F, 0, 0, 0, 0, 0x04}},
        {RavuDatagram::click(Button::middle, 255), {0x03, 0x02, 0xFF}},
        {RavuDatagram::pointerButton(Button::right, true), {0x04, 0x01, 0x01}},
        {RavuDatagram::pointerButton(Button::left, false), {0x04, 0x00, 0x00}},
        {RavuDatagram::pinchZoom(-1.0f), {0x05, 0, 0, 0x80, 0xBF}},
        {RavuDatagram::pong(0x0102030405060708ULL), {0x07, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const auto& [datagram, bytes] : cases) {
        EXPECT_EQ(datagram.encode(), bytes);
        EXPECT_EQ(RavuDatagram::decode(bytes), datagram);
        EXPECT_LE(bytes.size(), RavuDatagram::kMaxEncodedSize);
    }
}

TEST(RavuDatagram, RoundTripsEveryCase) {
    const RavuDatagram cases[] = {
        RavuDatagram::pointerMove(-0.0f, std::numeric_limits<float>::infinity()),
        RavuDatagram::pointerMove(std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()),
        RavuDatagram::scroll(3.25f, -7.5f, Phase::none),
        RavuDatagram::scroll(1, 2, Phase::began),
        RavuDatagram::scroll(1, 2, Phase::changed),
        RavuDatagram::scroll(1, 2, Phase::ended),
        RavuDatagram::click(Button::left, 0),
        RavuDatagram::click(Button::right, 2),
        RavuDatagram::pointerButton(Button::middle, true),
        RavuDatagram::pinchZoom(0.125f),
        RavuDatagram::ping(0),
        RavuDatagram::ping(std::numeric_limits<std::uint64_t>::max()),
        RavuDatagram::pong(1234567890123ULL),
    };
    // Equality is numeric, so a NaN case cannot join this list: a datagram holding one differs
    // even from itself.
    for (const auto& datagram : cases) EXPECT_EQ(RavuDatagram::decode(datagram.encode()), datagram);
}

TEST(RavuDatagram, EmptyInputAndUnknownTagsAreInvalidTags) {
    EXPECT_EQ(decodeError({}), Code::invalidDatagramTag);
    // Lengths that would fit some tag do not rescue an unknown tag.
    for (int tag : {0, 8, 9, 0x7F, 0xFF}) {
        // Lengths start at 1 because bytes[0] is written below; empty input has its own check
        // above.
        for (std::size_t length : {1u, 3u, 5u, 9u, 10u}) {
            Bytes bytes(length, 0);
            bytes[0] = static_cast<std::uint8_t>(tag);
            EXPECT_EQ(decodeError(bytes), Code::invalidDatagramTag) << tag << " " << length;
        }
    }
}

TEST(RavuDatagram, AnyOtherLengthIsMalformed) {
    // Indexed by tag - 1, so tag 2, the scroll, finds its 10 at exact[1].
    const std::size_t exact[] = {9, 10, 3, 3, 5, 9, 9};
    for (std::uint8_t tag = 1; tag <= 7; ++tag) {
        const std::size_t length = exact[tag - 1];
        // A neighbouring length may belong to another tag: tag 1 with 10 bytes is as long as a
        // scroll and must still fail.
        for (std::size_t wrong : {std::size_t{1}, length - 1, length + 1, std::size_t{64}}) {
            Bytes bytes(wrong, 0);
            bytes[0] = tag;
            EXPECT_EQ(decodeError(bytes), Code::malformedDatagram) << int(tag) << " " << wrong;
        }
    }
}

TEST(RavuDatagram, OnlyTheLengthsOfItsCasesAreEncodedLengths) {
    for (std::size_t length = 0; length <= 64; ++length) {
        // The length is judged without a tag, so passing this check does not mean that decode will
        // accept the bytes.
        const bool isCaseLength = length == 3 || length == 5 || length == 9 || length == 10;
        EXPECT_EQ(RavuDatagram::isEncodedLength(length), isCaseLength) << length;
    }
}

TEST(RavuDatagram, RangeBytesAreChecked) {
    // Phase 4 and button 2 are the highest accepted values, hence the failures at 5 and 3 below. A
    // click count has no lower bound: 0 decodes.
    EXPECT_EQ(RavuDatagram::decode(Bytes{0x02, 0, 0, 0, 0, 0, 0, 0, 0, 4}),
              RavuDatagram::scroll(0, 0, Phase::momentum));
    EXPECT_EQ(decodeError({0x02, 0, 0, 0, 0, 0, 0, 0, 0, 5}), Code::malformedDatagram);
    EXPECT_EQ(decodeError({0x03, 0x03, 0x01}), Code::malformedDatagram);
    EXPECT_EQ(decodeError({0x04, 0x03, 0x01}), Code::malformedDatagram);
    EXPECT_EQ(decodeError({0x04, 0xFF, 0x00}), Code::malformedDatagram);
    EXPECT_EQ(RavuDatagram::decode(Bytes{0x03, 0x00, 0x00}), RavuDatagram::click(Button::left, 0));
}

TEST(RavuDatagram, EveryShortInputDecodesOrFailsWithOneOfTheTwoErrors) {
    for (int first = 0; first < 256; ++first) {
        for (std::size_t length = 1; length <= 12; ++length) {
            // Filler 0x00 keeps range bytes valid, while 0x05 and 0xFF push a scroll phase or
            // button out of range, so both outcomes are reached.
            for (std::uint8_t filler : {std::uint8_t{0x00}, std::uint8_t{0x05}, std::uint8_t{0xFF}}) {
                Bytes bytes(length, filler);
                bytes[0] = static_cast<std::uint8_t>(first);
                try {
                    const auto datagram = RavuDatagram::decode(bytes);
                    // Ties the order of the alternatives to the tags: tag 1 must yield index 0,
                    // tag 7 index 6. Reordering the alternatives breaks this.
                    EXPECT_EQ(datagram.value().index() + 1, static_cast<std::size_t>(first));
                } catch (const RavuProtocolError& error) {
                    // An exception of another type is not caught here and fails the test.
                    EXPECT_TRUE(error.code() == Code::invalidDatagramTag || error.code() == Code::malformedDatagram);
                }
            }
        }
    }
}

TEST(RavuDatagram, AnyNonzeroButtonByteIsDownAndIsWrittenBackAsOne) {
    // Decoding normalises the flag, so encode need not reproduce the input: 0x7F comes back as
    // 0x01.
    const Bytes input = {0x04, 0x00, 0x7F};
    const auto datagram = RavuDatagram::decode(input);
    EXPECT_EQ(datagram, RavuDatagram::pointerButton(Button::left, true));
    EXPECT_EQ(datagram.encode(), (Bytes{0x04, 0x00, 0x01}));
}

TEST(RavuDatagram, FloatsPassEveryBitPatternAndCompareNumerically) {
    // Little-endian for 0x7FC00001, a quiet NaN with an extra low bit set. Comparing the
    // re-encoded bytes shows that the bit survives.
    const Bytes nanBytes = {0x05, 0x01, 0x00, 0xC0, 0x7F};
    const auto datagram = RavuDatagram::decode(nanBytes);
    ASSERT_NE(datagram.get<RavuDatagram::PinchZoom>(), nullptr);
    EXPECT_TRUE(std::isnan(datagram.get<RavuDatagram::PinchZoom>()->delta));
    EXPECT_NE(datagram, datagram);
    EXPECT_EQ(datagram.encode(), nanBytes);

    EXPECT_EQ(RavuDatagram::pointerMove(0.0f, 1), RavuDatagram::pointerMove(-0.0f, 1));
    // The same number in a different kind of datagram is not equal.
    EXPECT_NE(RavuDatagram::ping(5), RavuDatagram::pong(5));
}

TEST(RavuDatagram, RawValuesOfTheEnumerations) {
    // Converting a raw number reports an out-of-range value as nullopt instead of throwing.
    EXPECT_EQ(mouseButtonFromRaw(2), Button::middle);
    EXPECT_EQ(mouseButtonFromRaw(3), std::nullopt);
    EXPECT_EQ(scrollPhaseFromRaw(4), Phase::momentum);
    EXPECT_EQ(scrollPhaseFromRaw(5), std::nullopt);
    EXPECT_EQ(rawValue(Button::right), 1);
    EXPECT_EQ(rawValue(Phase::ended), 3);
}

}  // namespace
}  // namespace ravu
