#pragma once

#include <cstdint>
#include <optional>

#include "platform/capture/ScreenCaptureSystem.h"
#include "platform/video/H264Encoder.h"

namespace ravu {

struct EncodedSize {
    std::int64_t width = 0;
    std::int64_t height = 0;

    friend bool operator==(const EncodedSize&, const EncodedSize&) = default;
};

// The picture size for a display: at most `maxWidth` wide but never below 640 x 360, the
// display's proportions kept, both sides even.
EncodedSize encodedSizeFor(double displayWidth, double displayHeight, std::int64_t maxWidth);

// The capture runs at the client's rate, kept within 10 to 60 pictures a second.
int captureFrameRate(std::int64_t fps);

// The encoder is told the client's rate (at least 1) and a key frame every two seconds' worth of
// it, or every 2 s of time, whichever comes first.
platform::H264EncoderSettings encoderSettingsFor(std::int64_t width, std::int64_t height, std::int64_t fps);

// Whether a zoom crops the display around the pointer: above 1.05 (so not when it is not a number).
bool followsCursor(double zoom);

// Follow-cursor zoom: the part of the display around the pointer, which is smoothed from one call
// to the next so that the crop glides after it. One thread at a time.
class FollowCursorCrop {
public:
    // The whole display unless the zoom follows the cursor; otherwise
    // a crop of the display's size divided by min(zoom, 4), centred on the smoothed pointer where
    // the display allows, and the smoothing advances one step. `pointer` is in global
    // coordinates; without it the display's centre stands in.
    Rect sourceRect(const Rect& display, double zoom, std::optional<Point> pointer);

    double smoothedX() const { return m_smoothedX; }
    double smoothedY() const { return m_smoothedY; }

private:
    double m_smoothedX = 0;
    double m_smoothedY = 0;
};

}  // namespace ravu
