/*
 * Supplies the default still-picture answer, an ENOTSUP error, for captures that do not override
 * it.
 */
#include "platform/capture/ScreenCaptureSystem.h"

#include <cerrno>

namespace ravu::platform {

Result<StillPicture> ScreenCaptureSystem::stillPicture(std::size_t) {
    return PlatformError{ENOTSUP, "This capture takes no still pictures."};
}

}  // namespace ravu::platform
