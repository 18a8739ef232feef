#pragma once

#include <functional>
#include <memory>

namespace ravu::platform {

// What the desktop lets this process do, for the two permissions the companion depends on.
struct HostAccess {
    bool inputInjection = false;  // synthesized keyboard and pointer events reach the desktop
    bool screenCapture = false;   // the screen's pixels can be read
    friend bool operator==(const HostAccess&, const HostAccess&) = default;
};

// Checks the access, and tells when it may have changed, so that nobody has to poll. Main thread.
class AccessProbe {
public:
    virtual ~AccessProbe() = default;
    virtual HostAccess probe() = 0;
    // `changed` is called, from the event loop, whenever the answer may differ from the last
    // probe's; it replaces an earlier callback.
    virtual void watch(std::function<void()> changed) = 0;
};

// The X display: input injection needs the XTEST extension, capture a readable root window.
// X11 has nothing to grant, so there is nothing to ask the user for either; what changes is the
// display coming or going.
std::unique_ptr<AccessProbe> makeAccessProbe();

}  // namespace ravu::platform
