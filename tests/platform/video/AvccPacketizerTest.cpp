/*
 * Checks how H.264 packets in Annex B form, where start codes separate the units, become AVCC
 * frames, where a length precedes each unit. Two small builders write the same units in either
 * form, so a test states its input and its expected output from the same constants. Parameter sets
 * leave the data and travel beside key frames, and the packetizer remembers them between calls,
 * which is why the tests use a new one for each independent case.
 */
#include <gtest/gtest.h>

#include "platform/video/AvccPacketizer.h"

namespace ravu::platform {
namespace {

// The low five bits of a unit's first byte give its type, for example 0x67 & 0x1F = 7 for an SPS.
// The bytes after it only need to be recognisable.
const Bytes kSps = {0x67, 0x64, 0x00, 0x1F};
const Bytes kPps = {0x68, 0xEE, 0x3C, 0x80};
const Bytes kIdr = {0x65, 0x88, 0x84, 0x21};
const Bytes kSlice = {0x41, 0x9A, 0x02};
const Bytes kSei = {0x06, 0x05, 0x01, 0x80};
const Bytes kAud = {0x09, 0xF0};

Bytes annexB(std::initializer_list<std::pair<int, Bytes>> units) {
    Bytes stream;
    for (const auto& [startCodeLength, unit] : units) {
        // A start code is zeros and then a 1, so length 4 gives 0 0 0 1 and length 3 gives 0 0 1.
        stream.insert(stream.end(), static_cast<std::size_t>(startCodeLength - 1), 0);
        stream.push_back(1);
        stream.insert(stream.end(), unit.begin(), unit.end());
    }
    return stream;
}

Bytes avcc(std::initializer_list<Bytes> units) {
    Bytes out;
    for (const Bytes& unit : units) {
        // Only the lowest length byte is filled in, so units must stay below 256 bytes.
        out.insert(out.end(), {0, 0, 0, static_cast<std::uint8_t>(unit.size())});
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

TEST(AvccPacketizer, TakesParameterSetsOutOfTheDataOfAKeyFrame) {
    AvccPacketizer packetizer;
    const auto frame = packetizer.packetize(annexB({{4, kAud}, {4, kSps}, {4, kPps}, {3, kSei}, {3, kIdr}}), true);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isKeyFrame);
    EXPECT_EQ(frame->sps, kSps);
    EXPECT_EQ(frame->pps, kPps);
    // The delimiter is gone as well as the parameter sets; what remains keeps its order.
    EXPECT_EQ(frame->avccData, avcc({kSei, kIdr}));
}

TEST(AvccPacketizer, OtherFramesCarryNoParameterSets) {
    AvccPacketizer packetizer;
    // This key frame leaves parameter sets in the packetizer, so the next frame shows that they
    // are not attached to other frames.
    packetizer.packetize(annexB({{4, kSps}, {4, kPps}, {4, kIdr}}), true);
    const auto frame = packetizer.packetize(annexB({{4, kSlice}}), false);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->sps);
    EXPECT_FALSE(frame->pps);
    EXPECT_EQ(frame->avccData, avcc({kSlice}));
}

TEST(AvccPacketizer, KeyFrameWithoutParameterSetsInBandGetsTheLastOnesSeen) {
    AvccPacketizer packetizer;
    packetizer.rememberParameterSets(annexB({{4, kSps}, {4, kPps}}));
    const auto frame = packetizer.packetize(annexB({{4, kIdr}}), true);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->sps, kSps);
    EXPECT_EQ(frame->pps, kPps);
    EXPECT_EQ(frame->avccData, avcc({kIdr}));
}

// Encoders give their stream header as Annex B or as an AVC decoder configuration record; a
// record cut short gives what it holds in full and nothing more.
TEST(AvccPacketizer, ParameterSetsComeFromAStreamHeaderInEitherForm) {
    // Each parameter set follows a two-byte big-endian length, here 0, 4. The SPS takes bytes 8 to
    // 11 and the PPS bytes 15 to 18, so a cut after 10 bytes leaves half an SPS, and dropping the
    // last byte spoils the PPS alone.
    const Bytes record = {1,    0x64, 0x00, 0x1F, 0xFF, 0xE1, 0,    4,    0x67, 0x64,
                          0x00, 0x1F, 1,    0,    4,    0x68, 0xEE, 0x3C, 0x80};
    struct Case {
        const char* name;
        Bytes header;
        std::optional<Bytes> sps;
        std::optional<Bytes> pps;
    };
    const std::vector<Case> cases = {
        {"Annex B", annexB({{4, kSps}, {3, kPps}}), kSps, kPps},
        {"decoder configuration record", record, kSps, kPps},
        {"record cut inside the PPS", Bytes(record.begin(), record.end() - 1), kSps, std::nullopt},
        {"record cut inside the SPS", Bytes(record.begin(), record.begin() + 10), std::nullopt, std::nullopt},
        {"record header only", Bytes(record.begin(), record.begin() + 5), std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AvccPacketizer packetizer;
        packetizer.rememberParameterSets(testCase.header);
        // The frame carries no sets of its own, so whatever comes out beside it was taken from the
        // header.
        const auto frame = packetizer.packetize(annexB({{4, kIdr}}), true);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->sps, testCase.sps);
        EXPECT_EQ(frame->pps, testCase.pps);
        EXPECT_EQ(frame->avccData, avcc({kIdr}));
    }
}

TEST(AvccPacketizer, PacketsWithoutPictureDataGiveNoFrame) {
    const Bytes cases[] = {
        {},
        {0x00, 0x00, 0x00},                    // a start code's beginning only
        {0x12, 0x34, 0x56},                    // no start code at all
        annexB({{4, kSps}, {4, kPps}}),        // parameter sets only
        annexB({{4, kAud}}),                   // a delimiter only
        {0x00, 0x00, 0x01, 0x00, 0x00, 0x01},  // start codes with nothing between them
    };
    for (const Bytes& packet : cases) {
        AvccPacketizer packetizer;
        // Even when announced as a key frame, such a packet gives no frame.
        EXPECT_FALSE(packetizer.packetize(packet, true)) << testing::PrintToString(packet);
    }
}

TEST(AvccPacketizer, SplitsOnThreeAndFourByteStartCodesAndDropsTrailingZeros) {
    // Four zeros stand before the last 1, more than a start code needs, and two end the stream.
    // None may stay on a unit, since a NAL unit never ends in a zero byte.
    const Bytes stream = {0, 0, 0, 1, 0x65, 0xAA, 0, 0, 1, 0x41, 0xBB, 0, 0, 0, 0, 1, 0x06, 0xCC, 0, 0};
    const auto units = splitAnnexB(stream);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(Bytes(units[0].begin(), units[0].end()), (Bytes{0x65, 0xAA}));
    EXPECT_EQ(Bytes(units[1].begin(), units[1].end()), (Bytes{0x41, 0xBB}));
    EXPECT_EQ(Bytes(units[2].begin(), units[2].end()), (Bytes{0x06, 0xCC}));
}

}  // namespace
}  // namespace ravu::platform
