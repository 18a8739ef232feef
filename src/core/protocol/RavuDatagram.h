#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "core/support/Bytes.h"

namespace ravu {

// The compact binary form of high-rate pointer input and latency probes: one tag byte, then the
// fields little-endian with no padding; every case has one exact length. Stateless and callable
// from any thread.
class RavuDatagram {
public:
    enum class MouseButton : std::uint8_t { left = 0, right = 1, middle = 2 };
    enum class ScrollPhase : std::uint8_t { none = 0, began = 1, changed = 2, ended = 3, momentum = 4 };

    // Float fields compare numerically: a NaN never equals anything, +0 equals -0.
    struct PointerMove {
        float dx = 0;
        float dy = 0;
        friend bool operator==(const PointerMove&, const PointerMove&) = default;
    };
    struct Scroll {
        float dx = 0;
        float dy = 0;
        ScrollPhase phase = ScrollPhase::none;
        friend bool operator==(const Scroll&, const Scroll&) = default;
    };
    // A complete click of the given multiplicity.
    struct Click {
        MouseButton button = MouseButton::left;
        std::uint8_t count = 0;
        friend bool operator==(const Click&, const Click&) = default;
    };
    // A press or release alone.
    struct PointerButton {
        MouseButton button = MouseButton::left;
        bool isDown = false;
        friend bool operator==(const PointerButton&, const PointerButton&) = default;
    };
    struct PinchZoom {
        float delta = 0;
        friend bool operator==(const PinchZoom&, const PinchZoom&) = default;
    };
    // The sender's clock in microseconds.
    struct Ping {
        std::uint64_t timestampMicros = 0;
        friend bool operator==(const Ping&, const Ping&) = default;
    };
    // Carries the timestamp of the ping it answers.
    struct Pong {
        std::uint64_t timestampMicros = 0;
        friend bool operator==(const Pong&, const Pong&) = default;
    };

    // Alternatives in wire-tag order: tag = index + 1.
    using Value = std::variant<PointerMove, Scroll, Click, PointerButton, PinchZoom, Ping, Pong>;

    static constexpr std::size_t kMaxEncodedSize = 10;

    RavuDatagram(Value value) : m_value(value) {}  // NOLINT(google-explicit-constructor)

    static RavuDatagram pointerMove(float dx, float dy) { return RavuDatagram{PointerMove{dx, dy}}; }
    static RavuDatagram scroll(float dx, float dy, ScrollPhase phase) { return RavuDatagram{Scroll{dx, dy, phase}}; }
    static RavuDatagram click(MouseButton button, std::uint8_t count) { return RavuDatagram{Click{button, count}}; }
    static RavuDatagram pointerButton(MouseButton button, bool isDown) {
        return RavuDatagram{PointerButton{button, isDown}};
    }
    static RavuDatagram pinchZoom(float delta) { return RavuDatagram{PinchZoom{delta}}; }
    static RavuDatagram ping(std::uint64_t timestampMicros) { return RavuDatagram{Ping{timestampMicros}}; }
    static RavuDatagram pong(std::uint64_t timestampMicros) { return RavuDatagram{Pong{timestampMicros}}; }

    const Value& value() const { return m_value; }

    template <class Case>
    const Case* get() const {
        return std::get_if<Case>(&m_value);
    }

    Bytes encode() const;
    // Parses exactly one datagram. Throws RavuProtocolError invalidDatagramTag (empty input or an
    // unknown tag) or malformedDatagram (wrong length, a range byte out of range), nothing else.
    static RavuDatagram decode(ByteView data);
    // True when some case is exactly this long: a receiver drops any other length unread.
    static bool isEncodedLength(std::size_t size);

    friend bool operator==(const RavuDatagram&, const RavuDatagram&) = default;

private:
    Value m_value;
};

std::optional<RavuDatagram::MouseButton> mouseButtonFromRaw(std::uint8_t raw);
std::optional<RavuDatagram::ScrollPhase> scrollPhaseFromRaw(std::uint8_t raw);

constexpr std::uint8_t rawValue(RavuDatagram::MouseButton button) { return static_cast<std::uint8_t>(button); }
constexpr std::uint8_t rawValue(RavuDatagram::ScrollPhase phase) { return static_cast<std::uint8_t>(phase); }

}  // namespace ravu
