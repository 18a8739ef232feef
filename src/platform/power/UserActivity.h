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

// The X11 backend when a display answers, else one that only logs that it cannot wake anything.
std::unique_ptr<UserActivity> makeUserActivity();

}  // namespace ravu::platform
