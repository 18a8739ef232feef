#pragma once

#include <utility>

#include "platform/displays/DisplayList.h"

namespace ravu::platform {

// A display list that is what the test says it is.
class FixedDisplayList final : public DisplayList {
public:
    explicit FixedDisplayList(std::vector<DisplayBounds> displays = {}) : m_displays(std::move(displays)) {}

    std::vector<DisplayBounds> activeDisplays() const override { return m_displays; }
    void setDisplays(std::vector<DisplayBounds> displays) { m_displays = std::move(displays); }

private:
    std::vector<DisplayBounds> m_displays;
};

}  // namespace ravu::platform
