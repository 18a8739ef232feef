#include "platform/power/X11UserActivity.h"

// clang-format off
// Qt before the X11 headers, whose macros (Status, Bool, None) break Qt's.
#include "platform/Logging.h"
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
// clang-format on

namespace ravu::platform {

std::variant<std::unique_ptr<X11UserActivity>, std::string> X11UserActivity::open(const char* displayName) {
    X11Connection display = openX11Connection(displayName);
    if (!display) return std::string("no X display answers");
    int eventBase = 0;
    int errorBase = 0;
    const bool hasDpms = DPMSQueryExtension(display.get(), &eventBase, &errorBase) && DPMSCapable(display.get());
    return std::unique_ptr<X11UserActivity>(new X11UserActivity(std::move(display), hasDpms));
}

X11UserActivity::X11UserActivity(X11Connection display, bool hasDpms)
    : m_display(std::move(display)), m_hasDpms(hasDpms) {}

void X11UserActivity::declareUserActivity() {
    Display* display = m_display.get();
    XResetScreenSaver(display);
    if (m_hasDpms) {
        // Forcing a level while DPMS is disabled is a protocol error, and an On monitor needs nothing.
        CARD16 level = DPMSModeOn;
        BOOL enabled = False;
        if (DPMSInfo(display, &level, &enabled) && enabled && level != DPMSModeOn) {
            DPMSForceLevel(display, DPMSModeOn);
        }
    }
    XFlush(display);
}

}  // namespace ravu::platform
