/*
 * Pictures go in on the caller's thread and coded frames come out on the output thread. encode()
 * wraps the NV12 picture without copying it, uploads it to a GPU surface when there is a pool,
 * sends it to libavcodec and then drains whatever packets are ready. Packets find their handlers
 * again by presentation time, and the pair goes through m_output to deliverOutput(). The pending
 * list and key frame counters stay on the encoding thread, and m_packetizer belongs to the output
 * thread once that has started, so neither has a lock.
 */
#include "platform/video/FfmpegH264Encoder.h"

#include <pthread.h>

extern "C" {
#include <libavutil/hwcontext.h>
}

#include "platform/video/PictureColour.h"

namespace ravu::platform {

FfmpegH264Encoder::FfmpegH264Encoder(std::string name, CodecContextPtr context, BufferRefPtr hardwareFrames,
                                     const H264EncoderSettings& settings)
    : m_name(std::move(name)),
      m_context(std::move(context)),
      m_hardwareFrames(std::move(hardwareFrames)),
      m_maxKeyFrameInterval(settings.maxKeyFrameInterval < 1 ? 1 : settings.maxKeyFrameInterval),
      m_maxKeyFrameMicroseconds(settings.maxKeyFrameIntervalDuration.count()),
      m_packet(av_packet_alloc()) {
    // The stream header has to be read before the thread below starts, because m_packetizer is
    // used there without a lock.
    if (m_context->extradata && m_context->extradata_size > 0) {
        m_packetizer.rememberParameterSets(
            ByteView(m_context->extradata, static_cast<std::size_t>(m_context->extradata_size)));
    }
    m_outputThread = std::thread([this] { deliverOutput(); });
}

FfmpegH264Encoder::~FfmpegH264Encoder() { invalidate(); }

void FfmpegH264Encoder::invalidate() {
    // The flag turns new pictures away before the queue closes, and the join waits for
    // deliverOutput() to leave its loop. A handler must not call this, since it runs on the thread
    // being joined. The joinable() test lets the destructor follow an earlier call.
    m_invalidated.store(true);
    m_output.close();
    if (m_outputThread.joinable()) m_outputThread.join();
}

void FfmpegH264Encoder::encode(const TimedPicture& picture, bool forceKeyFrame, OutputHandler handler) {
    if (m_invalidated.load() || !m_packet || !picture.picture) return;
    if (picture.picture->width() != m_context->width || picture.picture->height() != m_context->height) return;
    // The encoders refuse presentation times that do not increase.
    const std::int64_t pts = picture.timestamp.count() > m_lastPts ? picture.timestamp.count() : m_lastPts + 1;
    FramePtr frame = wrapPicture(picture);
    // The upload yields a new frame, so the time and picture type are set after it. The assignment
    // frees the software frame and with it the hold on the picture.
    if (frame && m_hardwareFrames) frame = uploadToHardware(*frame);
    if (!frame) return;
    // With a last time of 1000, a picture stamped 990 or 1000 goes in as 1001.
    frame->pts = pts;
    const bool keyFrame = forceKeyFrame || needsKeyFrame(pts);
    frame->pict_type = keyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(m_context.get(), frame.get()) < 0) return;
    // State moves on only once the encoder has taken the picture, so a refused one leaves a due
    // key frame still due.
    m_lastPts = pts;
    if (keyFrame) {
        m_sawKeyFrame = true;
        m_lastKeyFramePts = pts;
        m_framesSinceKeyFrame = 0;
    }
    // The key frame counts itself: with an interval of 60 it leaves 1, 59 more pictures make 60,
    // and the next is forced.
    ++m_framesSinceKeyFrame;
    // Queued before draining, because this picture's own packet may already be ready and looks for
    // its handler here.
    m_pending.push_back({pts, std::move(handler)});
    drainPackets();
}

// The first picture is a key frame whatever its time. With a limit of 2000000 microseconds and a
// key frame at 500000, a picture at 2500000 is due.
bool FfmpegH264Encoder::needsKeyFrame(std::int64_t pts) const {
    return !m_sawKeyFrame || m_framesSinceKeyFrame >= m_maxKeyFrameInterval ||
           pts - m_lastKeyFramePts >= m_maxKeyFrameMicroseconds;
}

FramePtr FfmpegH264Encoder::wrapPicture(const TimedPicture& picture) const {
    FramePtr frame(av_frame_alloc());
    if (!frame) return nullptr;
    const Nv12Picture& nv12 = *picture.picture;
    // The frame holds the picture, and so its pool slot, for as long as the encoder keeps it.
    auto* holder = new std::shared_ptr<const Nv12Picture>(picture.picture);
    // Luma takes stride times height bytes and chroma half of that, as both planes share one
    // stride.
    const auto size = static_cast<std::size_t>(nv12.lumaStride()) * nv12.height() * 3 / 2;
    frame->buf[0] = av_buffer_create(
        const_cast<std::uint8_t*>(nv12.luma()), size,
        [](void* opaque, std::uint8_t*) { delete static_cast<std::shared_ptr<const Nv12Picture>*>(opaque); }, holder,
        AV_BUFFER_FLAG_READONLY);
    // A failed av_buffer_create() does not run the free callback, so the holder is deleted by
    // hand.
    if (!frame->buf[0]) {
        delete holder;
        return nullptr;
    }
    frame->format = AV_PIX_FMT_NV12;
    frame->width = nv12.width();
    frame->height = nv12.height();
    frame->data[0] = const_cast<std::uint8_t*>(nv12.luma());
    frame->linesize[0] = nv12.lumaStride();
    frame->data[1] = const_cast<std::uint8_t*>(nv12.chroma());
    frame->linesize[1] = nv12.chromaStride();
    describePictureColour(*frame);
    return frame;
}

FramePtr FfmpegH264Encoder::uploadToHardware(AVFrame& software) const {
    FramePtr surface(av_frame_alloc());
    if (!surface) return nullptr;
    if (av_hwframe_get_buffer(m_hardwareFrames.get(), surface.get(), 0) < 0) return nullptr;
    if (av_hwframe_transfer_data(surface.get(), &software, 0) < 0) return nullptr;
    return surface;
}

void FfmpegH264Encoder::drainPackets() {
    // A negative result ends the loop, whether the encoder wants more input or has failed.
    while (avcodec_receive_packet(m_context.get(), m_packet.get()) >= 0) {
        // Without reordering packets come out in picture order; a picture the encoder skipped
        // leaves its handler behind.
        while (!m_pending.empty() && m_pending.front().pts < m_packet->pts) m_pending.pop_front();
        OutputHandler handler;
        if (!m_pending.empty() && m_pending.front().pts == m_packet->pts) {
            handler = std::move(m_pending.front().handler);
            m_pending.pop_front();
        }
        const bool keyFrame = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
        // A key frame forced by encode() already has its time recorded, so it does not pass this
        // test.
        if (keyFrame && m_packet->pts > m_lastKeyFramePts) {  // one the encoder chose itself
            m_lastKeyFramePts = m_packet->pts;
            // Pictures still pending were sent after this key frame: two of them plus the key
            // frame itself give 3.
            m_framesSinceKeyFrame = 1 + static_cast<std::int64_t>(m_pending.size());
        }
        if (handler && m_packet->size > 0) {
            m_output.push({Bytes(m_packet->data, m_packet->data + m_packet->size), keyFrame, std::move(handler)});
        }
        av_packet_unref(m_packet.get());
    }
}

void FfmpegH264Encoder::deliverOutput() {
    pthread_setname_np(pthread_self(), "video.output");
    while (std::optional<CodedPacket> packet = m_output.pop()) {
        std::optional<EncodedVideoFrame> frame = m_packetizer.packetize(packet->annexB, packet->isKeyFrame);
        // A packet of parameter sets alone gives no frame and its handler is not called, but the
        // sets are kept for later key frames.
        if (frame) packet->handler(std::move(*frame));
    }
}

}  // namespace ravu::platform
