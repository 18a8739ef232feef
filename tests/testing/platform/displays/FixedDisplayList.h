#pragma once

#include <utility>

#include "platform/displays/DisplayList.h"

namespace ravu::platform {

// A display list that is what the test says it is.
class FixedDisplayList final : public DisplayList {
public:
    explicit FixedDisplayList(std::vector<Rect> displays = {}) : m_displays(std::move(displays)) {}

    std::vector<Rect> activeDisplays() const override { return m_displays; }
    void setDisplays(std::vector<Rect> displays) { m_displays = std::move(displays); }

private:
    std::vector<Rect> m_displays;
};

}  // namespace ravu::platform
