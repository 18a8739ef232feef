/*
 * Blends a cursor into a captured image in place: drawCursor() clips it to the image, and over()
 * mixes one colour byte.
 */
#include "platform/capture/CursorOverlay.h"

#include <algorithm>

namespace ravu::platform {

namespace {

// Adds the rounded rest of the background: colour 100 at alpha 128 over 200 gives 100 + 100 = 200.
// The cap matters when a colour exceeds its alpha: 255 over the same background makes 355, which
// would wrap to 99.
std::uint8_t over(std::uint32_t premultiplied, std::uint32_t background, std::uint32_t alpha) {
    return static_cast<std::uint8_t>(
        std::min<std::uint32_t>(255, premultiplied + (background * (255 - alpha) + 127) / 255));
}

}  // namespace

void drawCursor(std::uint8_t* bgrx, int width, int height, int stride, const CursorPicture& cursor) {
    if (cursor.width <= 0 || cursor.height <= 0 ||
        cursor.argb.size() < static_cast<std::size_t>(cursor.width) * static_cast<std::size_t>(cursor.height)) {
        return;
    }
    // These bounds are in the cursor's own pixels: x = -5 starts at column 5, and a cursor wholly
    // outside leaves an empty range.
    const int top = std::max(0, -cursor.y);
    const int bottom = std::min(cursor.height, height - cursor.y);
    const int left = std::max(0, -cursor.x);
    const int right = std::min(cursor.width, width - cursor.x);
    for (int row = top; row < bottom; ++row) {
        std::uint8_t* line = bgrx + static_cast<std::ptrdiff_t>(cursor.y + row) * stride;
        for (int column = left; column < right; ++column) {
            const std::uint32_t pixel = cursor.argb[static_cast<std::size_t>(row) * cursor.width + column];
            const std::uint32_t alpha = pixel >> 24;
            if (alpha == 0) continue;
            std::uint8_t* target = line + static_cast<std::ptrdiff_t>(cursor.x + column) * 4;
            target[0] = over(pixel & 0xFF, target[0], alpha);
            target[1] = over((pixel >> 8) & 0xFF, target[1], alpha);
            target[2] = over((pixel >> 16) & 0xFF, target[2], alpha);
        }
    }
}

}  // namespace ravu::platform
