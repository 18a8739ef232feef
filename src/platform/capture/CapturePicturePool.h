#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

#include "platform/capture/ScreenCaptureSystem.h"
#include "platform/video/PicturePool.h"

namespace ravu::platform {

// Keeps `pool` while its pictures still have the settings' size, otherwise replaces it with one
// of that size and the settings' queue depth.
inline void fitPicturePool(std::unique_ptr<PicturePool>& pool, const CaptureSettings& settings) {
    if (pool && pool->width() == settings.width && pool->height() == settings.height) return;
    pool = std::make_unique<PicturePool>(settings.width, settings.height,
                                         static_cast<std::size_t>(std::max(settings.queueDepth, 1)));
}

}  // namespace ravu::platform
