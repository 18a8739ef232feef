#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/video/Nv12Picture.h"

namespace ravu::platform {

// A fixed number of pictures of one size. A picture returns to the pool when the last holder lets
// it go, from any thread; while every picture is held downstream there is none to capture into,
// which is how the capture's queue depth bounds the frames in flight.
class PicturePool {
public:
    PicturePool(int width, int height, std::size_t depth);

    // A free picture, or nothing while `depth` pictures are still held.
    std::shared_ptr<Nv12Picture> acquire();

    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    struct Shelf {
        std::mutex mutex;
        std::vector<std::unique_ptr<Nv12Picture>> free;
        std::size_t created = 0;
    };

    int m_width;
    int m_height;
    std::size_t m_depth;
    std::shared_ptr<Shelf> m_shelf = std::make_shared<Shelf>();
};

}  // namespace ravu::platform
