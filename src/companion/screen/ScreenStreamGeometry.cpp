#include "companion/screen/ScreenStreamGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ravu {

namespace {

constexpr std::int64_t kSmallestWidth = 640;
constexpr std::int64_t kSmallestHeight = 360;
constexpr double kZoomThreshold = 1.05;
constexpr double kLargestZoom = 4;
constexpr double kSmoothingKept = 0.65;

std::int64_t evenBelow(std::int64_t value) { return value & ~std::int64_t{1}; }

}  // namespace

EncodedSize encodedSizeFor(double displayWidth, double displayHeight, std::int64_t maxWidth) {
    const auto w0 = std::max<std::int64_t>(std::llround(displayWidth), 1);
    const std::int64_t width = evenBelow(std::max(std::min(w0, maxWidth), kSmallestWidth));
    const double h0 = displayHeight > 0 ? std::round(displayHeight) : 1;
    const auto scaled = static_cast<std::int64_t>(std::round(h0 / double(w0) * double(width)));
    const std::int64_t height = evenBelow(scaled <= kSmallestHeight ? kSmallestHeight : scaled);
    return {width, height};
}

bool followsCursor(double zoom) { return zoom > kZoomThreshold; }

int captureFrameRate(std::int64_t fps) { return static_cast<int>(std::clamp<std::int64_t>(fps, 10, 60)); }

platform::H264EncoderSettings encoderSettingsFor(std::int64_t width, std::int64_t height, std::int64_t fps) {
    platform::H264EncoderSettings settings;
    settings.width = static_cast<int>(width);
    settings.height = static_cast<int>(height);
    settings.expectedFrameRate = std::max<std::int64_t>(fps, 1);
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    settings.maxKeyFrameInterval =
        settings.expectedFrameRate > kLargest / 2 ? kLargest : 2 * settings.expectedFrameRate;
    settings.maxKeyFrameIntervalDuration = std::chrono::seconds(2);
    settings.averageBitRate = 3'200'000;
    settings.dataRateLimitBytes = 500'000;
    settings.dataRateLimitWindow = std::chrono::seconds(1);
    return settings;
}

Rect FollowCursorCrop::sourceRect(const Rect& display, double zoom, std::optional<Point> pointer) {
    if (!followsCursor(zoom)) return {0, 0, display.width, display.height};
    const double z = std::min(zoom, kLargestZoom);
    const double cropWidth = display.width / z;
    const double cropHeight = display.height / z;
    const Point at = pointer.value_or(Point{display.x + display.width / 2, display.y + display.height / 2});
    const double localX = std::min(std::max(at.x - display.x, 0.0), display.width);
    const double localY = std::min(std::max(at.y - display.y, 0.0), display.height);
    if (m_smoothedX == 0 && m_smoothedY == 0) {
        m_smoothedX = localX;
        m_smoothedY = localY;
    } else {
        m_smoothedX = kSmoothingKept * m_smoothedX + (1 - kSmoothingKept) * localX;
        m_smoothedY = kSmoothingKept * m_smoothedY + (1 - kSmoothingKept) * localY;
    }
    const double x = std::max(0.0, std::min(std::max(m_smoothedX - cropWidth / 2, 0.0), display.width - cropWidth));
    const double y = std::max(0.0, std::min(std::max(m_smoothedY - cropHeight / 2, 0.0), display.height - cropHeight));
    return {std::round(x), std::round(y), std::round(cropWidth), std::round(cropHeight)};
}

}  // namespace ravu
