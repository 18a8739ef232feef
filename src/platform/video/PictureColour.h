#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace ravu::platform {

// What every picture holds and every stream says it holds: the converter's BT.601 matrix at video
// range, over the BT.709 primaries and transfer of the desktop's sRGB pixels. Decoders read the
// matrix from the stream, so the colours they show are the desktop's.
template <typename Target>  // AVCodecContext or AVFrame, which name these fields alike
void describePictureColour(Target& target) {
    target.color_range = AVCOL_RANGE_MPEG;
    target.colorspace = AVCOL_SPC_SMPTE170M;
    target.color_primaries = AVCOL_PRI_BT709;
    target.color_trc = AVCOL_TRC_BT709;
}

}  // namespace ravu::platform
