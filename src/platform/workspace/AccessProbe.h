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

// Why access is asked for: a client proved it holds the pairing key, or the user pressed a
// button to allow what is missing.
enum class AccessRequest { forClient, byUser };

// Checks the access, and tells when it may have changed, so that nobody has to poll. Main thread.
class AccessProbe {
public:
    virtual ~AccessProbe() = default;
    virtual HostAccess probe() = 0;
    // `changed` is called, from the event loop, whenever the answer may differ from the last
    // probe's; it replaces an earlier callback.
    virtual void watch(std::function<void()> changed) = 0;
    // Asks the desktop for access where it has a way to ask (a consent dialog); returns at once.
    virtual void requestAccess(AccessRequest) {}
};

struct HostDesktop;

// X11: input injection needs the XTEST extension, capture a readable root window; there is
// nothing to grant, so nothing to ask the user for either, and what changes is the display coming
// or going. Wayland: the portal session's answer to its dialog.
std::unique_ptr<AccessProbe> makeAccessProbe(const HostDesktop& desktop);

}  // namespace ravu::platform
