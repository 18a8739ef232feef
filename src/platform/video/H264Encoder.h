#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/support/Bytes.h"
#include "platform/PlatformResult.h"
#include "platform/video/Nv12Picture.h"

namespace ravu::platform {

// How the stream is to be coded. Rate control is an average bit rate under a cap on the bytes
// any window of `dataRateLimitWindow` may carry.
struct H264EncoderSettings {
    int width = 0;
    int height = 0;
    std::int64_t expectedFrameRate = 30;
    std::int64_t maxKeyFrameInterval = 60;  // frames
    std::chrono::microseconds maxKeyFrameIntervalDuration{2'000'000};
    std::int64_t averageBitRate = 3'200'000;  // bits per second
    std::int64_t dataRateLimitBytes = 500'000;
    std::chrono::seconds dataRateLimitWindow{1};

    friend bool operator==(const H264EncoderSettings&, const H264EncoderSettings&) = default;
};

// One coded picture: its NAL units each behind a 4-byte big-endian length (AVCC), never holding a
// parameter set; a key frame (IDR) carries its SPS and PPS as bare NAL units beside the data.
struct EncodedVideoFrame {
    bool isKeyFrame = false;
    std::optional<Bytes> sps;
    std::optional<Bytes> pps;
    Bytes avccData;
};

inline constexpr char kVaapiEncoderName[] = "h264_vaapi";

class H264Encoder {
public:
    using OutputHandler = std::function<void(EncodedVideoFrame)>;

    virtual ~H264Encoder() = default;

    // kVaapiEncoderName or "libx264".
    virtual std::string_view name() const = 0;
    // Whether the GPU codes the pictures rather than the CPU.
    bool isHardware() const { return name() == kVaapiEncoderName; }

    // Codes one picture; `handler` receives its frame on the encoder's output thread. A picture
    // that fails to code is dropped without a word. One calling thread at a time.
    virtual void encode(const TimedPicture& picture, bool forceKeyFrame, OutputHandler handler) = 0;

    // Stops the output thread; frames not yet handed out are dropped, and encode() does nothing
    // from then on. Safe to call more than once.
    virtual void invalidate() = 0;
};

struct H264EncoderOptions {
    // Where VA-API render nodes ("renderD128" and up) are looked for.
    std::filesystem::path renderNodeDirectory{"/dev/dri"};
    // Asks the encoder for a stream header holding the SPS and PPS (libavcodec's global header),
    // so they are known even where a driver writes none beside its key frames; off, encoders
    // write them in band. Key frames carry them either way.
    bool parameterSetsInStreamHeader = true;
};

// VA-API on the first render node that opens an H.264 encoder, otherwise libx264. The error
// carries libavcodec's code when neither can be opened.
Result<std::unique_ptr<H264Encoder>> createH264Encoder(const H264EncoderSettings& settings,
                                                       const H264EncoderOptions& options = {});

}  // namespace ravu::platform
