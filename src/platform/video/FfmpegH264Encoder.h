#pragma once

#include <atomic>
#include <deque>
#include <string>
#include <thread>

#include "core/support/BoundedQueue.h"
#include "platform/video/AvccPacketizer.h"
#include "platform/video/FfmpegHandles.h"
#include "platform/video/H264Encoder.h"

namespace ravu::platform {

// An opened libavcodec H.264 encoder. Pictures are coded on the caller's thread; packets go
// through a bounded queue to the output thread, which turns them into AVCC frames and calls each
// picture's handler. Key frames are forced here when the interval in frames or in time has run
// out, so both limits hold whatever the backend does on its own.
class FfmpegH264Encoder final : public H264Encoder {
public:
    // `hardwareFrames` is the VA-API surface pool, or null for a software encoder fed NV12.
    FfmpegH264Encoder(std::string name, CodecContextPtr context, BufferRefPtr hardwareFrames,
                      const H264EncoderSettings& settings);
    ~FfmpegH264Encoder() override;

    std::string_view name() const override { return m_name; }
    void encode(const TimedPicture& picture, bool forceKeyFrame, OutputHandler handler) override;
    void invalidate() override;

private:
    struct CodedPacket {
        Bytes annexB;
        bool isKeyFrame = false;
        OutputHandler handler;
    };
    struct PendingPicture {
        std::int64_t pts = 0;
        OutputHandler handler;
    };

    FramePtr wrapPicture(const TimedPicture& picture) const;
    FramePtr uploadToHardware(AVFrame& software) const;
    bool needsKeyFrame(std::int64_t pts) const;
    void drainPackets();
    void deliverOutput();

    const std::string m_name;
    const CodecContextPtr m_context;
    const BufferRefPtr m_hardwareFrames;
    const std::int64_t m_maxKeyFrameInterval;
    const std::int64_t m_maxKeyFrameMicroseconds;
    PacketPtr m_packet;

    // Encoding thread only.
    std::deque<PendingPicture> m_pending;
    std::int64_t m_lastPts = -1;
    std::int64_t m_framesSinceKeyFrame = 0;
    std::int64_t m_lastKeyFramePts = 0;
    bool m_sawKeyFrame = false;
    std::atomic<bool> m_invalidated{false};

    AvccPacketizer m_packetizer;  // output thread only
    BoundedQueue<CodedPacket> m_output{8};
    std::thread m_outputThread;  // last: starts once the fields above exist
};

}  // namespace ravu::platform
