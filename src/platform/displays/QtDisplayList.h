#pragma once

#include "platform/displays/DisplayList.h"

namespace ravu::platform {

// The screens of the QGuiApplication in QGuiApplication::screens() order, the primary first. Bounds
// are in device pixels, the unit of X11 pointer coordinates: Qt keeps a screen's top-left corner
// in device pixels and scales only its size.
class QtDisplayList final : public DisplayList {
public:
    static constexpr std::size_t kMaxDisplays = 16;

    std::vector<Rect> activeDisplays() const override;
};

}  // namespace ravu::platform
