#pragma once

#include <cstdint>
#include <span>

namespace ravu::platform {

// A cursor picture placed on a captured image: premultiplied ARGB pixels, row by row, with its
// top-left corner at (x, y) in the image's pixels (it may hang over any edge).
struct CursorPicture {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::span<const std::uint32_t> argb;
};

// Blends the cursor over 32-bit BGRX pixels; the part outside the image is left out.
void drawCursor(std::uint8_t* bgrx, int width, int height, int stride, const CursorPicture& cursor);

}  // namespace ravu::platform
