#include "platform/HostDesktop.h"
#include "platform/Logging.h"
#include "platform/power/X11UserActivity.h"

namespace ravu::platform {

namespace {

class UnavailableUserActivity final : public UserActivity {
public:
    void declareUserActivity() override {}
};

}  // namespace

std::unique_ptr<UserActivity> makeUserActivity(const HostDesktop& desktop) {
    if (desktop.backend == DesktopBackend::portal) {
        qCInfo(lcInput, "display wake: Wayland has no call for it; the input events themselves wake the screen");
        return std::make_unique<UnavailableUserActivity>();
    }
    auto opened = X11UserActivity::open();
    if (auto* backend = std::get_if<std::unique_ptr<X11UserActivity>>(&opened)) {
        qCInfo(lcInput, "display wake: X11 screen saver and DPMS");
        return std::move(*backend);
    }
    qCWarning(lcInput, "display wake unavailable: %s", std::get<std::string>(opened).c_str());
    return std::make_unique<UnavailableUserActivity>();
}

}  // namespace ravu::platform
