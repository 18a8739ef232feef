#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/capture/ScreenCaptureSystem.h"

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
                const std::uint8_t* row = picture.luma() + static_cast<std::ptrdiff_t>(y) * picture.lumaStride();
                seen.luma.insert(seen.luma.end(), row, row + picture.width());
            }
            std::lock_guard lock(m_mutex);
            m_pictures.push_back(std::move(seen));
            m_changed.notify_all();
        };
    }
    CaptureStoppedHandler onStopped() {
        return [this](PlatformError error) {
            std::lock_guard lock(m_mutex);
            m_stopped = std::move(error);
            m_changed.notify_all();
        };
    }

    // The picture numbered `index` (from 0) once it has come.
    std::optional<SeenPicture> waitFor(std::size_t index) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_pictures.size() > index || m_stopped; });
        if (m_pictures.size() <= index) return std::nullopt;
        return m_pictures[index];
    }
    std::size_t count() {
        std::lock_guard lock(m_mutex);
        return m_pictures.size();
    }
    std::optional<PlatformError> waitForStop() {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_stopped.has_value(); });
        return m_stopped;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SeenPicture> m_pictures;
    std::optional<PlatformError> m_stopped;
};

}  // namespace ravu::testing
