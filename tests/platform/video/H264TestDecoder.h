/*
 * Turns encoded frames back into pictures so that tests can compare them with their source. A
 * frame's AVCC data is split into units, rewritten with start codes behind its parameter sets, and
 * passed to the decoder, which returns tightly packed luma. The source picture is packed the same
 * way, so that the two can be measured against each other as plain arrays.
 */
#pragma once

// Decoding for tests: frames back into Annex B, through libavcodec's own H.264 decoder.

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/support/Bytes.h"
#include "platform/video/H264Encoder.h"
#include "platform/video/Nv12Picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace ravu::testing {

// The 4-byte AVCC lengths of a frame, or nothing when they do not add up to its size.
inline std::optional<std::vector<ByteView>> avccUnits(ByteView avcc) {
    // The units are views into the caller's bytes and are valid only as long as those are. Empty
    // input gives an empty list, not a failure.
    std::vector<ByteView> units;
    std::size_t at = 0;
    while (at < avcc.size()) {
        if (avcc.size() - at < 4) return std::nullopt;
        // The length is big-endian: 0 0 1 2 means 258.
        const std::size_t length = (std::size_t{avcc[at]} << 24) | (std::size_t{avcc[at + 1]} << 16) |
                                   (std::size_t{avcc[at + 2]} << 8) | std::size_t{avcc[at + 3]};
        at += 4;
        // Refusing empty units lets callers read the first byte of each without a check. The
        // subtraction cannot wrap, as the four length bytes are known to be there.
        if (length == 0 || length > avcc.size() - at) return std::nullopt;
        units.push_back(avcc.subspan(at, length));
        at += length;
    }
    return units;
}

inline std::vector<int> nalTypes(const platform::EncodedVideoFrame& frame) {
    std::vector<int> types;
    // Malformed data gives no types at all, so a test that counts types should first assert that
    // avccUnits() succeeds.
    for (const ByteView unit : avccUnits(frame.avccData).value_or(std::vector<ByteView>{})) {
        types.push_back(unit[0] & 0x1F);
    }
    return types;
}

inline Bytes toAnnexB(const platform::EncodedVideoFrame& frame) {
    Bytes stream;
    const auto append = [&](ByteView unit) {
        const std::uint8_t startCode[] = {0, 0, 0, 1};
        stream.insert(stream.end(), std::begin(startCode), std::end(startCode));
        stream.insert(stream.end(), unit.begin(), unit.end());
    };
    // Parameter sets go first because the decoder needs them before the slices that refer to them.
    if (frame.sps) append(*frame.sps);
    if (frame.pps) append(*frame.pps);
    for (const ByteView unit : avccUnits(frame.avccData).value_or(std::vector<ByteView>{})) append(unit);
    return stream;
}

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> luma;               // tightly packed
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;  // as the stream states it
};

class H264TestDecoder {
public:
    H264TestDecoder() : m_context(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264))) {
        // Must be set before the decoder is opened. A single thread avoids the delay that frame
        // threading adds.
        m_context->thread_count = 1;
        avcodec_open2(m_context.get(), m_context->codec, nullptr);
    }

    // Pictures that come out of `annexB` and, with `flush`, of everything still inside.
    std::vector<DecodedPicture> decode(const Bytes& annexB, bool flush = false) {
        std::vector<DecodedPicture> pictures;
        std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                              [](AVPacket* p) { av_packet_free(&p); });
        packet->data = const_cast<std::uint8_t*>(annexB.data());
        packet->size = static_cast<int>(annexB.size());
        if (avcodec_send_packet(m_context.get(), packet.get()) < 0) return pictures;
        // A null packet starts draining. Afterwards the decoder refuses further packets, so later
        // calls return no pictures.
        if (flush) avcodec_send_packet(m_context.get(), nullptr);
        std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
        // Any negative result ends the loop, whether the decoder wants more input or is fully
        // drained.
        while (avcodec_receive_frame(m_context.get(), frame.get()) >= 0) {
            // Damaged pictures are left out, so they show up as a wrong count in the tests.
            if (frame->decode_error_flags != 0) continue;
            DecodedPicture picture{frame->width, frame->height, {}, frame->colorspace};
            for (int row = 0; row < frame->height; ++row) {
                // Rows lie linesize bytes apart, which can be more than the width, so they are
                // copied one by one without the padding.
                const std::uint8_t* line = frame->data[0] + static_cast<std::ptrdiff_t>(row) * frame->linesize[0];
                picture.luma.insert(picture.luma.end(), line, line + frame->width);
            }
            pictures.push_back(std::move(picture));
        }
        return pictures;
    }

private:
    struct Free {
        void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
    };
    std::unique_ptr<AVCodecContext, Free> m_context;
};

// Peak signal-to-noise ratio of two luma planes of one size, in dB.
inline double lumaPsnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Planes that cannot be compared score 0, which fails any quality threshold.
    if (a.size() != b.size() || a.empty()) return 0;
    double squared = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        squared += d * d;
    }
    const double mse = squared / double(a.size());
    // Equal planes would divide by zero, so they get a fixed 99. A difference of 1 in every pixel
    // gives about 48 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

inline std::vector<std::uint8_t> packedLuma(const platform::Nv12Picture& picture) {
    std::vector<std::uint8_t> luma;
    for (int row = 0; row < picture.height(); ++row) {
        const std::uint8_t* line = picture.luma() + static_cast<std::ptrdiff_t>(row) * picture.lumaStride();
        luma.insert(luma.end(), line, line + picture.width());
    }
    return luma;
}

}  // namespace ravu::testing
