#pragma once

#include <memory>

namespace ravu::platform {

// Tells the host that the local user is active: the screen saver's idle time starts again and a
// display that blanked or powered down comes back. Used on the main thread; never fails visibly.
class UserActivity {
public:
    virtual ~UserActivity() = default;
    virtual void declareUserActivity() = 0;
};

struct HostDesktop;

// X11: the X11 backend when a display answers, else one that only logs that it cannot wake
// anything. Wayland has no call for it: the input posted through the portal session wakes the
// screen by itself, which the log says once.
std::unique_ptr<UserActivity> makeUserActivity(const HostDesktop& desktop);

}  // namespace ravu::platform
