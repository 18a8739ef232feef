#pragma once

#include <cstdint>
#include <memory>

#include "platform/video/Nv12Picture.h"

namespace ravu::testing {

// A picture with detail the encoder has to work for: diagonal bands and a block whose place
// depends on `step`, so consecutive steps differ the way a moving window does.
inline std::shared_ptr<platform::Nv12Picture> movingPicture(int width, int height, int step) {
    auto picture = std::make_shared<platform::Nv12Picture>(width, height);
    const int blockX = (step * 24) % (width - 64);
    const int blockY = (step * 16) % (height - 64);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture->luma() + static_cast<std::ptrdiff_t>(y) * picture->lumaStride();
        for (int x = 0; x < width; ++x) {
            const bool inBlock = x >= blockX && x < blockX + 64 && y >= blockY && y < blockY + 64;
            row[x] = inBlock ? 235 : static_cast<std::uint8_t>(16 + ((x + 2 * y) / 4) % 200);
        }
    }
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* row = picture->chroma() + static_cast<std::ptrdiff_t>(y) * picture->chromaStride();
        for (int x = 0; x < width / 2; ++x) {
            row[2 * x] = static_cast<std::uint8_t>(64 + (x % 128));
            row[2 * x + 1] = static_cast<std::uint8_t>(64 + (y % 128));
        }
    }
    return picture;
}

}  // namespace ravu::testing
