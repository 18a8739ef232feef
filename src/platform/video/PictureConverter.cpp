#include "platform/video/PictureConverter.h"

#include "platform/video/FfmpegHandles.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace ravu::platform {

namespace {

// Slices of one picture are converted side by side: a 1080p picture takes a third of the time.
constexpr int kScalerThreads = 4;

void keepMemory(void*, std::uint8_t*) {}

// A frame over memory that someone else owns, refcounted as the scaler requires, without a copy.
FramePtr borrowedFrame(AVPixelFormat format, int width, int height, std::uint8_t* base, std::size_t size) {
    FramePtr frame(av_frame_alloc());
    if (!frame) return nullptr;
    frame->buf[0] = av_buffer_create(base, size, keepMemory, nullptr, 0);
    if (!frame->buf[0]) return nullptr;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    return frame;
}

}  // namespace

PictureConverter::~PictureConverter() { sws_freeContext(m_context); }

bool PictureConverter::prepare(int width, int height, const Nv12Picture& out) {
    if (m_context && width == m_sourceWidth && height == m_sourceHeight && out.width() == m_targetWidth &&
        out.height() == m_targetHeight) {
        return true;
    }
    sws_freeContext(m_context);
    m_context = sws_alloc_context();
    if (!m_context) return false;
    av_opt_set_int(m_context, "srcw", width, 0);
    av_opt_set_int(m_context, "srch", height, 0);
    av_opt_set_int(m_context, "src_format", AV_PIX_FMT_BGR0, 0);
    av_opt_set_int(m_context, "dstw", out.width(), 0);
    av_opt_set_int(m_context, "dsth", out.height(), 0);
    av_opt_set_int(m_context, "dst_format", AV_PIX_FMT_NV12, 0);
    av_opt_set_int(m_context, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(m_context, "threads", kScalerThreads, 0);
    if (sws_init_context(m_context, nullptr, nullptr) < 0) {
        sws_freeContext(m_context);
        m_context = nullptr;
        return false;
    }
    // Full-range RGB in, BT.709 video range out: what the encoder's stream says it carries.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(m_context, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    m_sourceWidth = width;
    m_sourceHeight = height;
    m_targetWidth = out.width();
    m_targetHeight = out.height();
    return true;
}

bool PictureConverter::convert(const std::uint8_t* bgrx, int width, int height, int stride, Nv12Picture& out) {
    if (!bgrx || width <= 0 || height <= 0 || stride < width * 4 || !prepare(width, height, out)) return false;
    auto* source = const_cast<std::uint8_t*>(bgrx);
    FramePtr in = borrowedFrame(AV_PIX_FMT_BGR0, width, height, source, static_cast<std::size_t>(stride) * height);
    const std::size_t outSize = static_cast<std::size_t>(out.lumaStride()) * out.height() * 3 / 2;
    FramePtr target = borrowedFrame(AV_PIX_FMT_NV12, out.width(), out.height(), out.luma(), outSize);
    if (!in || !target) return false;
    in->data[0] = source;
    in->linesize[0] = stride;
    target->data[0] = out.luma();
    target->linesize[0] = out.lumaStride();
    target->data[1] = out.chroma();
    target->linesize[1] = out.chromaStride();
    return sws_scale_frame(m_context, target.get(), in.get()) >= 0;
}

}  // namespace ravu::platform
