#pragma once

#include <optional>
#include <vector>

#include "core/support/Bytes.h"
#include "platform/video/H264Encoder.h"

namespace ravu::platform {

// The NAL units of an Annex B byte stream, without their start codes.
std::vector<ByteView> splitAnnexB(ByteView stream);

// Turns the encoder's Annex B packets into AVCC frames: the SPS and PPS are taken out of the data
// and carried beside a key frame. A key frame without parameter sets in band gets the last ones
// seen, so one that came with the stream's header (or an earlier packet) still travels with it.
class AvccPacketizer {
public:
    // Takes the parameter sets of an encoder's stream header: Annex B, or an AVC decoder
    // configuration record (the "avcC" form, first byte 1).
    void rememberParameterSets(ByteView header);

    // Nothing when the packet holds no NAL unit besides parameter sets.
    std::optional<EncodedVideoFrame> packetize(ByteView annexB, bool isKeyFrame);

private:
    void remember(ByteView nal);

    std::optional<Bytes> m_sps;
    std::optional<Bytes> m_pps;
};

}  // namespace ravu::platform
