#pragma once

#include <mutex>
#include <optional>

#include "core/support/Geometry.h"

namespace ravu::platform {

// Where the pointer is believed to be on a desktop that does not tell its clients: the last
// position input was posted to, or the one a screen stream's cursor reported since. Any thread.
class PointerWhereabouts {
public:
    std::optional<Point> latest() const {
        std::lock_guard lock(m_mutex);
        return m_latest;
    }
    void set(Point point) {
        std::lock_guard lock(m_mutex);
        m_latest = point;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<Point> m_latest;
};

}  // namespace ravu::platform
