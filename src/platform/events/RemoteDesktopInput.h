#pragma once

#include <cstdint>

namespace ravu::platform {

enum class PointerAxis : std::uint32_t { vertical = 0, horizontal = 1 };

// The input half of a remote desktop session, in the session's own terms: evdev key and button
// codes, keysyms, motion in the coordinates of one shared screen's stream. Calls made while the
// session lacks the device are dropped by the session, which says so. Main thread.
class RemoteDesktopInput {
public:
    virtual ~RemoteDesktopInput() = default;

    virtual void notifyKeyboardKeycode(int evdevCode, bool pressed) = 0;
    virtual void notifyKeyboardKeysym(std::uint32_t keysym, bool pressed) = 0;
    virtual void notifyPointerMotion(double dx, double dy) = 0;
    virtual void notifyPointerMotionAbsolute(std::uint32_t streamNode, double x, double y) = 0;
    virtual void notifyPointerButton(int evdevButton, bool pressed) = 0;
    // Smooth scrolling in the pointer's units; `finish` ends a gesture (kinetic scrolling may follow).
    virtual void notifyPointerAxis(double dx, double dy, bool finish) = 0;
    virtual void notifyPointerAxisDiscrete(PointerAxis axis, int steps) = 0;
};

}  // namespace ravu::platform
