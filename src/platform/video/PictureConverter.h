#pragma once

#include <cstdint>

#include "platform/video/Nv12Picture.h"

struct SwsContext;

namespace ravu::platform {

// Scales 32-bit BGRX pixels (X11's ZPixmap on little-endian machines) to the size of an NV12
// picture and converts them, BT.709 video range. Keeps its scaler while the sizes stay the same.
// One thread at a time.
class PictureConverter {
public:
    PictureConverter() = default;
    ~PictureConverter();

    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // False when the scaler cannot be set up for these sizes.
    bool convert(const std::uint8_t* bgrx, int width, int height, int stride, Nv12Picture& out);

private:
    bool prepare(int width, int height, const Nv12Picture& out);

    SwsContext* m_context = nullptr;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
};

}  // namespace ravu::platform
