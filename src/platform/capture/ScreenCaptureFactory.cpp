#include "platform/capture/ScreenCaptureFactory.h"

#include "platform/capture/X11ScreenCapture.h"

namespace ravu::platform {

std::unique_ptr<ScreenCaptureSystem> makeScreenCaptureSystem(const QtDisplayList& displays) {
    return std::make_unique<X11ScreenCapture>([&displays] { return displays.snapshot(); });
}

}  // namespace ravu::platform
