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

// Checks the access afresh on every call; cheap enough to poll. Main thread.
class AccessProbe {
public:
    virtual ~AccessProbe() = default;
    virtual HostAccess probe() = 0;
    // Asks the desktop for access where it has a way to ask (a consent dialog); returns at once.
    virtual void requestAccess(AccessRequest) {}
    // `handler` runs on the main thread whenever a probe would give a new answer; empty: none.
    virtual void setChangeHandler(std::function<void()>) {}
};

struct HostDesktop;

// X11: input injection needs the XTEST extension, capture a readable root window; there is
// nothing to grant, so nothing to ask the user for either. Wayland: the portal session's answer.
std::unique_ptr<AccessProbe> makeAccessProbe(const HostDesktop& desktop);

}  // namespace ravu::platform
