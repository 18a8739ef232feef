#include "platform/video/PictureConverter.h"

#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

namespace ravu::platform {

// libyuv's "ARGB" is the byte order B, G, R, A: BGRX as it lies in memory.
bool PictureConverter::convert(const std::uint8_t* bgrx, int width, int height, int stride, Nv12Picture& out) {
    if (!bgrx || width <= 0 || height <= 0 || stride < width * 4) return false;
    if (width != out.width() || height != out.height()) return convertScaled(bgrx, width, height, stride, out);
    return libyuv::ARGBToNV12(bgrx, stride, out.luma(), out.lumaStride(), out.chroma(), out.chromaStride(), width,
                              height) == 0;
}

// Planar 4:2:0 at the source's size, then each plane scaled, the two chroma planes interleaved last.
bool PictureConverter::convertScaled(const std::uint8_t* bgrx, int width, int height, int stride, Nv12Picture& out) {
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    const int outChromaWidth = out.width() / 2;
    const int outChromaHeight = out.height() / 2;
    const std::size_t lumaSize = static_cast<std::size_t>(width) * height;
    const std::size_t chromaSize = static_cast<std::size_t>(chromaWidth) * chromaHeight;
    const std::size_t outChromaSize = static_cast<std::size_t>(outChromaWidth) * outChromaHeight;
    std::uint8_t* y = scratch(lumaSize + 2 * chromaSize + 2 * outChromaSize);
    std::uint8_t* u = y + lumaSize;
    std::uint8_t* v = u + chromaSize;
    std::uint8_t* scaledU = v + chromaSize;
    std::uint8_t* scaledV = scaledU + outChromaSize;
    constexpr auto kFilter = libyuv::kFilterBilinear;
    if (libyuv::ARGBToI420(bgrx, stride, y, width, u, chromaWidth, v, chromaWidth, width, height) != 0) return false;
    libyuv::ScalePlane(y, width, width, height, out.luma(), out.lumaStride(), out.width(), out.height(), kFilter);
    libyuv::ScalePlane(u, chromaWidth, chromaWidth, chromaHeight, scaledU, outChromaWidth, outChromaWidth,
                       outChromaHeight, kFilter);
    libyuv::ScalePlane(v, chromaWidth, chromaWidth, chromaHeight, scaledV, outChromaWidth, outChromaWidth,
                       outChromaHeight, kFilter);
    libyuv::MergeUVPlane(scaledU, outChromaWidth, scaledV, outChromaWidth, out.chroma(), out.chromaStride(),
                         outChromaWidth, outChromaHeight);
    return true;
}

std::uint8_t* PictureConverter::scratch(std::size_t size) {
    if (size > m_scratchSize) {
        m_scratch = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        m_scratchSize = size;
    }
    return m_scratch.get();
}

}  // namespace ravu::platform
