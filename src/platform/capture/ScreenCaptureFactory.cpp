/*
 * Chooses between portal and X11 capture from the detected desktop and logs the choice with its
 * reason.
 */
#include "platform/capture/ScreenCaptureFactory.h"

#include "platform/HostDesktop.h"
#include "platform/Logging.h"
#include "platform/capture/PortalScreenCapture.h"
#include "platform/capture/X11ScreenCapture.h"
#include "platform/portal/PortalDesktop.h"

namespace ravu::platform {

std::unique_ptr<ScreenCaptureSystem> makeScreenCaptureSystem(const DisplaySnapshot& displays,
                                                             const HostDesktop& desktop) {
    // Both tests count: a portal backend without a portal object falls through to X11.
    if (desktop.backend == DesktopBackend::portal && desktop.portal) {
        qCInfo(lcScreenStream, "screen capture: the desktop portal's screen cast through PipeWire (%s)",
               desktop.reason.c_str());
        PortalDesktop& portal = *desktop.portal;
        // The capture keeps references to these three parts, so they must outlive it.
        return std::make_unique<PortalScreenCapture>(portal.portal(), portal.displays(), portal.pointer());
    }
    qCInfo(lcScreenStream, "screen capture: X11 shared memory (%s)", desktop.reason.c_str());
    // Captures by reference and asks again on each call, so display changes are seen.
    return std::make_unique<X11ScreenCapture>([&displays] { return displays.displays(); });
}

}  // namespace ravu::platform
