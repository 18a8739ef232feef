#pragma once

#include <memory>

#include "platform/capture/DisplaySnapshot.h"
#include "platform/capture/ScreenCaptureSystem.h"

namespace ravu::platform {

// The capture of this desktop. `displays` must outlive it.
std::unique_ptr<ScreenCaptureSystem> makeScreenCaptureSystem(const DisplaySnapshot& displays);

}  // namespace ravu::platform
