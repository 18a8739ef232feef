#include "platform/video/PictureConverter.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace ravu::platform {

PictureConverter::~PictureConverter() { sws_freeContext(m_context); }

bool PictureConverter::convert(const std::uint8_t* bgrx, int width, int height, int stride, Nv12Picture& out) {
    if (width <= 0 || height <= 0) return false;
    if (!m_context || width != m_sourceWidth || height != m_sourceHeight || out.width() != m_targetWidth ||
        out.height() != m_targetHeight) {
        sws_freeContext(m_context);
        m_context = sws_getContext(width, height, AV_PIX_FMT_BGR0, out.width(), out.height(), AV_PIX_FMT_NV12,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_context) return false;
        // Full-range RGB in, BT.709 video range out: what the encoder's stream says it carries.
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(m_context, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        m_sourceWidth = width;
        m_sourceHeight = height;
        m_targetWidth = out.width();
        m_targetHeight = out.height();
    }
    const std::uint8_t* source[] = {bgrx};
    const int sourceStride[] = {stride};
    std::uint8_t* target[] = {out.luma(), out.chroma()};
    const int targetStride[] = {out.lumaStride(), out.chromaStride()};
    return sws_scale(m_context, source, sourceStride, 0, height, target, targetStride) == out.height();
}

}  // namespace ravu::platform
