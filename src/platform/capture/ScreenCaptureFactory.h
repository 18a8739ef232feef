#pragma once

#include <memory>

#include "platform/capture/DisplaySnapshot.h"
#include "platform/capture/ScreenCaptureSystem.h"

namespace ravu::platform {

struct HostDesktop;

// The capture of this desktop: X11's root window, with `displays` (which must outlive it) as
// the display list, or the screens the portal session shares.
std::unique_ptr<ScreenCaptureSystem> makeScreenCaptureSystem(const DisplaySnapshot& displays,
                                                             const HostDesktop& desktop);

}  // namespace ravu::platform
