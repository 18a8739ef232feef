#pragma once

#include <memory>
#include <string>

namespace ravu::platform {

// What an inhibition holds off while the user is idle.
enum class IdleInhibition {
    systemSleep,   // the machine suspending
    displaySleep,  // the screen saver blanking or locking the display
};

// Holds its inhibition while it lives; destroying it releases it.
class Inhibition {
public:
    virtual ~Inhibition() = default;
};

// Keeps the host awake while the user is idle. Taking may complete later; a host that refuses
// is logged by the backend and its token then holds nothing. Main thread only.
class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    // `reason` is shown by the desktop's list of what keeps the machine awake.
    virtual std::unique_ptr<Inhibition> inhibit(IdleInhibition what, const std::string& reason) = 0;
};

// logind for system sleep and the desktop's screen saver service for the display, over D-Bus.
std::unique_ptr<SleepInhibitor> makeSleepInhibitor();

}  // namespace ravu::platform
