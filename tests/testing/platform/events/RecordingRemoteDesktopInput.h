/*
 * Turns each input notification into one line of text, so a test can compare a whole session with
 * a list of strings. The notify methods build their line with the shared formatting helpers and
 * pass it to record(), which appends it, so keys, motion, buttons and scrolling stay in one common
 * order.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/events/RemoteDesktopInput.h"

namespace ravu::platform {

// The test oracle of a remote desktop session's input: every call as one line of text, in order
// ("keycode 29 down", "keysym 0x41 down", "motion 1.5 -2", "absolute 41 10 20", "button 272 up",
// "axis 0 -2.5 finish", "discrete 0 -3").
class RecordingRemoteDesktopInput final : public RemoteDesktopInput {
public:
    void notifyKeyboardKeycode(int evdevCode, bool pressed) override {
        record("keycode " + std::to_string(evdevCode) + state(pressed));
    }
    void notifyKeyboardKeysym(std::uint32_t keysym, bool pressed) override {
        char hex[16];
        // Lowercase and unpadded; a 32-bit value takes at most "0x", eight digits and the
        // terminator, 11 of the 16 bytes.
        std::snprintf(hex, sizeof hex, "0x%x", keysym);
        record(std::string("keysym ") + hex + state(pressed));
    }
    void notifyPointerMotion(double dx, double dy) override { record("motion " + number(dx) + " " + number(dy)); }
    void notifyPointerMotionAbsolute(std::uint32_t node, double x, double y) override {
        record("absolute " + std::to_string(node) + " " + number(x) + " " + number(y));
    }
    void notifyPointerButton(int evdevButton, bool pressed) override {
        record("button " + std::to_string(evdevButton) + state(pressed));
    }
    void notifyPointerAxis(double dx, double dy, bool finish) override {
        record("axis " + number(dx) + " " + number(dy) + (finish ? " finish" : ""));
    }
    void notifyPointerAxisDiscrete(PointerAxis axis, int steps) override {
        // The axis is written as its enumerator's number, so renumbering PointerAxis changes the
        // recorded text.
        record("discrete " + std::to_string(static_cast<int>(axis)) + " " + std::to_string(steps));
    }

    const std::vector<std::string>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

private:
    static const char* state(bool pressed) { return pressed ? " down" : " up"; }
    static std::string number(double value) {
        char text[32];
        // Six significant digits without trailing zeros: -2.0 prints as -2, and 1234567 as
        // 1.23457e+06.
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    void record(std::string call) { m_calls.push_back(std::move(call)); }

    std::vector<std::string> m_calls;
};

}  // namespace ravu::platform
