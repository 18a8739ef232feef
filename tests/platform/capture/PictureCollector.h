/*
 * Supplies the two handlers a capture needs and lets a test wait for what they receive. Pictures
 * are reduced to their luma and kept in order of arrival, a stop is kept as its error, and a wait
 * that ends with nothing gives nullopt. Both handlers hold a plain pointer to the collector, so it
 * must outlive the capture that calls them.
 */
#pragma once

#include <optional>
#include <vector>

#include "platform/capture/ScreenCaptureSystem.h"
#include "testing/WaitingCollector.h"

namespace ravu::testing {

using platform::CapturedPictureHandler;
using platform::CaptureStoppedHandler;
using platform::Nv12Picture;
using platform::PlatformError;
using platform::TimedPicture;

struct SeenPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> luma;  // packed

    // There is no bounds check, so x and y must lie inside the picture. At width 640, (5, 2) reads
    // element 1285.
    int at(int x, int y) const { return luma[static_cast<std::size_t>(y) * width + x]; }
};

// Copies what the capture thread delivers and lets the pictures go at once, so the capture's
// queue depth never runs out.
class PictureCollector {
public:
    CapturedPictureHandler onPicture() {
        return [this](TimedPicture timed) {
            const Nv12Picture& picture = *timed.picture;
            SeenPicture seen{picture.width(), picture.height(), {}};
            for (int y = 0; y < picture.height(); ++y) {
                // The stride can be larger than the width, so rows are copied one at a time
                // without their padding; at() relies on that.
                const std::uint8_t* row = picture.luma() + static_cast<std::ptrdiff_t>(y) * picture.lumaStride();
                seen.luma.insert(seen.luma.end(), row, row + picture.width());
            }
            m_pictures.add(std::move(seen));
        };
    }
    CaptureStoppedHandler onStopped() {
        return [this](PlatformError error) {
            m_stopped.add(std::move(error));
            m_pictures.close();
        };
    }

    // The picture numbered `index` (from 0) once it has come.
    std::optional<SeenPicture> waitFor(std::size_t index) {
        const std::vector<SeenPicture> pictures = m_pictures.waitFor(index + 1);
        if (pictures.size() <= index) return std::nullopt;
        return pictures[index];
    }
    std::size_t count() { return m_pictures.size(); }
    std::optional<PlatformError> waitForStop() {
        const std::vector<PlatformError> stops = m_stopped.waitFor(1);
        if (stops.empty()) return std::nullopt;
        return stops.front();
    }

private:
    WaitingCollector<SeenPicture> m_pictures;
    WaitingCollector<PlatformError> m_stopped;
};

}  // namespace ravu::testing
