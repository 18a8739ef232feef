#pragma once

#include <cstdint>
#include <memory>

#include "platform/video/Nv12Picture.h"

namespace ravu::platform {

// Converts 32-bit BGRX pixels (X11's ZPixmap on little-endian machines) to an NV12 picture,
// BT.601 video range (see PictureColour.h). A picture of another size is converted at the
// source's size first and its planes scaled bilinearly: scaling the pixels themselves would
// lose two levels (white would no longer be white). One thread, vector code (libyuv); one
// converter per thread at a time.
class PictureConverter {
public:
    // False when the pixels cannot be read as given.
    bool convert(const std::uint8_t* bgrx, int width, int height, int stride, Nv12Picture& out);

private:
    bool convertScaled(const std::uint8_t* bgrx, int width, int height, int stride, Nv12Picture& out);
    std::uint8_t* scratch(std::size_t size);

    std::unique_ptr<std::uint8_t[]> m_scratch;  // planes at the source's size, kept between calls
    std::size_t m_scratchSize = 0;
};

}  // namespace ravu::platform
