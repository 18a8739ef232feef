#include "platform/video/AvccPacketizer.h"

#include <cstdint>
#include <string_view>

namespace ravu::platform {

namespace {

constexpr std::uint8_t kNalSps = 7;
constexpr std::uint8_t kNalPps = 8;
constexpr std::uint8_t kNalAccessUnitDelimiter = 9;

std::uint8_t nalType(ByteView nal) { return nal[0] & 0x1F; }

// Index of the next 00 00 01 at or after `from`, or npos.
std::size_t findStartCode(ByteView stream, std::size_t from) {
    for (std::size_t i = from; i + 3 <= stream.size(); ++i) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) return i;
    }
    return std::string_view::npos;
}

void appendWithLength(Bytes& out, ByteView nal) {
    const auto size = static_cast<std::uint32_t>(nal.size());
    out.push_back(static_cast<std::uint8_t>(size >> 24));
    out.push_back(static_cast<std::uint8_t>(size >> 16));
    out.push_back(static_cast<std::uint8_t>(size >> 8));
    out.push_back(static_cast<std::uint8_t>(size));
    out.insert(out.end(), nal.begin(), nal.end());
}

}  // namespace

std::vector<ByteView> splitAnnexB(ByteView stream) {
    std::vector<ByteView> units;
    std::size_t startCode = findStartCode(stream, 0);
    while (startCode != std::string_view::npos) {
        const std::size_t start = startCode + 3;
        startCode = findStartCode(stream, start);
        std::size_t end = startCode == std::string_view::npos ? stream.size() : startCode;
        // Zero bytes before a start code belong to it (a 4-byte start code, or trailing padding).
        while (end > start && stream[end - 1] == 0) --end;
        if (end > start) units.push_back(stream.subspan(start, end - start));
    }
    return units;
}

namespace {

// The parameter sets of an AVC decoder configuration record: after a 5-byte head, a count of
// SPSs (low 5 bits) and then one of PPSs, each set behind a 16-bit big-endian length. A record cut
// short gives the sets it holds in full.
std::vector<ByteView> decoderConfigurationSets(ByteView record) {
    std::vector<ByteView> sets;
    std::size_t at = 5;
    for (const std::uint8_t countMask : {std::uint8_t{0x1F}, std::uint8_t{0xFF}}) {
        if (at >= record.size()) break;
        const unsigned count = record[at++] & countMask;
        for (unsigned i = 0; i < count; ++i) {
            if (at + 2 > record.size()) return sets;
            const std::size_t length = static_cast<std::size_t>(record[at]) << 8 | record[at + 1];
            at += 2;
            if (length == 0 || at + length > record.size()) return sets;
            sets.push_back(record.subspan(at, length));
            at += length;
        }
    }
    return sets;
}

}  // namespace

void AvccPacketizer::remember(ByteView nal) {
    if (nalType(nal) == kNalSps) m_sps.emplace(nal.begin(), nal.end());
    if (nalType(nal) == kNalPps) m_pps.emplace(nal.begin(), nal.end());
}

void AvccPacketizer::rememberParameterSets(ByteView header) {
    const bool isRecord = !header.empty() && header[0] == 1;
    for (const ByteView nal : isRecord ? decoderConfigurationSets(header) : splitAnnexB(header)) remember(nal);
}

std::optional<EncodedVideoFrame> AvccPacketizer::packetize(ByteView annexB, bool isKeyFrame) {
    EncodedVideoFrame frame;
    frame.isKeyFrame = isKeyFrame;
    for (const ByteView nal : splitAnnexB(annexB)) {
        switch (nalType(nal)) {
            case kNalSps:
            case kNalPps:
                remember(nal);
                break;
            case kNalAccessUnitDelimiter:
                break;
            default:
                appendWithLength(frame.avccData, nal);
        }
    }
    if (frame.avccData.empty()) return std::nullopt;
    if (isKeyFrame) {
        frame.sps = m_sps;
        frame.pps = m_pps;
    }
    return frame;
}

}  // namespace ravu::platform
