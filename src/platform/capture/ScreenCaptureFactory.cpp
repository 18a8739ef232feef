#include "platform/capture/ScreenCaptureFactory.h"

#include "platform/capture/X11ScreenCapture.h"

namespace ravu::platform {

std::unique_ptr<ScreenCaptureSystem> makeScreenCaptureSystem(const DisplaySnapshot& displays) {
    return std::make_unique<X11ScreenCapture>([&displays] { return displays.displays(); });
}

}  // namespace ravu::platform
