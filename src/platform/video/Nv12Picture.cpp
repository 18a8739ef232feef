/*
 * Allocates both NV12 planes as one block with padded rows, and throws on bad sides or lack of
 * memory.
 */
#include "platform/video/Nv12Picture.h"

#include <new>
#include <stdexcept>

extern "C" {
#include <libavutil/mem.h>
}

namespace ravu::platform {

namespace {
constexpr int kRowAlignment = 64;
}

Nv12Picture::Nv12Picture(int width, int height)
    : m_width(width), m_height(height), m_stride((width + kRowAlignment - 1) / kRowAlignment * kRowAlignment) {
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) {
        throw std::invalid_argument("NV12 pictures have even, positive sides");
    }
    // A width of 1366 gives a stride of 1408; at height 768 that is 1081344 luma bytes plus half
    // as many for chroma.
    const std::size_t size = static_cast<std::size_t>(m_stride) * height * 3 / 2;
    m_data.reset(static_cast<std::uint8_t*>(av_malloc(size)));
    if (!m_data) throw std::bad_alloc();
}

// Memory from av_malloc() has to go back through av_free().
void Nv12Picture::FreeWithAv::operator()(std::uint8_t* data) const { av_free(data); }

}  // namespace ravu::platform
