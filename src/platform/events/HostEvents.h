#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/support/Geometry.h"

namespace ravu::platform {

// The input events the injector synthesizes, in its own terms: Mac virtual key codes and the
// 64-bit Mac flag word. A backend translates them for the host; the recording backend keeps them
// as they are.

namespace EventFlags {
inline constexpr std::uint64_t kShift = 0x20000;
inline constexpr std::uint64_t kControl = 0x40000;
inline constexpr std::uint64_t kOption = 0x80000;
inline constexpr std::uint64_t kCommand = 0x100000;
inline constexpr std::uint64_t kNumericPad = 0x200000;
inline constexpr std::uint64_t kSecondaryFunction = 0x800000;
}  // namespace EventFlags

// One key press or release. A modifier key's change is a flags-changed event whose flags are the
// modifier state after it.
struct KeyStroke {
    std::uint16_t macKeyCode = 0;
    bool isDown = false;
    std::uint64_t flags = 0;
    bool flagsChanged = false;
    bool autorepeat = false;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// A key event that carries text instead of a key: the text is typed as it stands.
struct UnicodeText {
    std::u16string text{};
    bool isDown = false;
    std::uint64_t flags = 0;
    friend bool operator==(const UnicodeText&, const UnicodeText&) = default;
};

enum class MouseEventType : std::uint8_t {
    leftDown = 1,
    leftUp = 2,
    rightDown = 3,
    rightUp = 4,
    moved = 5,
    leftDragged = 6,
    otherDown = 25,
    otherUp = 26,
};

enum class MouseButtonNumber : std::uint8_t { left = 0, right = 1, center = 2 };

struct MouseDelta {
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    friend bool operator==(const MouseDelta&, const MouseDelta&) = default;
};

struct MouseEvent {
    MouseEventType type = MouseEventType::moved;
    Point location{};
    MouseButtonNumber button = MouseButtonNumber::left;
    // 0 when unset; 1 for a single click, 2 for the second click of a double click, ...
    std::int64_t clickState = 0;
    std::optional<MouseDelta> delta{};
    // None: the event's flags are left as the system makes them.
    std::optional<std::uint64_t> flags{};
    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

enum class ScrollUnit : std::uint8_t { pixel, line };
enum class ScrollPhase : std::uint8_t { none = 0, began = 1, changed = 2, ended = 4 };
enum class MomentumPhase : std::uint8_t { none = 0, begin = 1, continuing = 2, end = 3 };

// A continuous two-wheel scroll event. Positive vertical steps scroll up, positive horizontal
// steps scroll left. The fixed-point deltas are 16.16 values of the unrounded motion.
struct ScrollWheel {
    ScrollUnit unit = ScrollUnit::pixel;
    std::int32_t verticalSteps = 0;
    std::int32_t horizontalSteps = 0;
    std::int64_t fixedPointVertical = 0;
    std::int64_t fixedPointHorizontal = 0;
    ScrollPhase phase = ScrollPhase::none;
    MomentumPhase momentumPhase = MomentumPhase::none;
    std::uint64_t flags = 0;
    friend bool operator==(const ScrollWheel&, const ScrollWheel&) = default;
};

using HostEvent = std::variant<KeyStroke, UnicodeText, MouseEvent, ScrollWheel>;

}  // namespace ravu::platform
