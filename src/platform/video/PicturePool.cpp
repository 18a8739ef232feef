#include "platform/video/PicturePool.h"

namespace ravu::platform {

PicturePool::PicturePool(int width, int height, std::size_t depth)
    : m_width(width), m_height(height), m_depth(depth == 0 ? 1 : depth) {}

std::shared_ptr<Nv12Picture> PicturePool::acquire() {
    std::unique_ptr<Nv12Picture> picture;
    {
        std::lock_guard lock(m_shelf->mutex);
        if (!m_shelf->free.empty()) {
            picture = std::move(m_shelf->free.back());
            m_shelf->free.pop_back();
        } else if (m_shelf->created < m_depth) {
            ++m_shelf->created;
        } else {
            return nullptr;
        }
    }
    if (!picture) picture = std::make_unique<Nv12Picture>(m_width, m_height);
    // The shelf outlives the pool while pictures are still out.
    return {picture.release(), [shelf = m_shelf](Nv12Picture* returned) {
                std::lock_guard lock(shelf->mutex);
                shelf->free.emplace_back(returned);
            }};
}

}  // namespace ravu::platform
