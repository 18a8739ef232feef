// Relative and absolute pointer movement, clicks and buttons.

#include <algorithm>
#include <cmath>

#include "companion/input/InputArithmetic.h"
#include "companion/input/InputInjector.h"

namespace ravu {

namespace {

using namespace std::chrono_literals;
using platform::MouseButtonNumber;
using platform::MouseEventType;

constexpr auto kFractionCarryWindow = 160ms;
constexpr double kFractionCarryDistance = 48;
constexpr double kMultiClickDistance = 12;
constexpr double kAbsoluteMultiClickDistance = 16;

struct ButtonEvents {
    MouseEventType down;
    MouseEventType up;
    MouseButtonNumber number;
};

ButtonEvents eventsFor(RavuDatagram::MouseButton button) {
    switch (button) {
        case RavuDatagram::MouseButton::left:
            return {MouseEventType::leftDown, MouseEventType::leftUp, MouseButtonNumber::left};
        case RavuDatagram::MouseButton::right:
            return {MouseEventType::rightDown, MouseEventType::rightUp, MouseButtonNumber::right};
        case RavuDatagram::MouseButton::middle:
            return {MouseEventType::otherDown, MouseEventType::otherUp, MouseButtonNumber::center};
    }
    return {MouseEventType::leftDown, MouseEventType::leftUp, MouseButtonNumber::left};
}

// In [0, 1]; the caller has dropped values that are not numbers.
double unitInterval(double value) { return value <= 0 ? 0 : std::min(value, 1.0); }

}  // namespace

void InputInjector::postMouse(MouseEventType type, Point location, MouseButtonNumber button, std::int64_t clickState,
                              std::optional<platform::MouseDelta> delta) {
    post(platform::MouseEvent{.type = type,
                              .location = {location.x, location.y},
                              .button = button,
                              .clickState = clickState,
                              .delta = delta,
                              .flags = heldModifierFlags()});
}

void InputInjector::movePointer(double dx, double dy) {
    const Point current = pointerLocation();
    const auto now = m_backends.clock.monotonicNow();
    Point base = current;
    if (m_lastFractionalPointer && m_lastPointerMoveTime && now - *m_lastPointerMoveTime < kFractionCarryWindow &&
        std::hypot(current.x - m_lastFractionalPointer->x, current.y - m_lastFractionalPointer->y) <
            kFractionCarryDistance) {
        base = *m_lastFractionalPointer;
    }
    const double speed = m_settings.pointerSpeed;
    const Point target =
        PointerMath::clamp(base.x + dx * speed, base.y + dy * speed, base.x, base.y, activeDisplayRects());
    m_lastFractionalPointer = target;
    m_lastPointerMoveTime = now;
    postMouse(m_leftButtonDown ? MouseEventType::leftDragged : MouseEventType::moved, target, MouseButtonNumber::left,
              0, platform::MouseDelta{input::roundToInt64(target.x - base.x), input::roundToInt64(target.y - base.y)});
}

void InputInjector::click(RavuDatagram::MouseButton button, std::uint8_t explicitCount) {
    const Point location = pointerLocation();
    const ButtonEvents events = eventsFor(button);
    std::int64_t clickState = 1;
    if (button == RavuDatagram::MouseButton::left) {
        const auto now = m_backends.clock.monotonicNow();
        if (explicitCount > 1) {
            clickState = explicitCount;
            m_clicks.record(location, now, clickState);
        } else {
            clickState = m_clicks.count(location, now, kMultiClickDistance);
        }
    }
    postMouse(events.down, location, events.number, clickState);
    postMouse(events.up, location, events.number, clickState);
}

void InputInjector::setButton(RavuDatagram::MouseButton button, bool isDown) {
    if (button == RavuDatagram::MouseButton::left) {
        if (isDown == m_leftButtonDown) return;
        m_leftButtonDown = isDown;
    }
    const ButtonEvents events = eventsFor(button);
    postMouse(isDown ? events.down : events.up, pointerLocation(), events.number, 1);
}

void InputInjector::performAbsolutePointer(const AbsolutePointerAction& action) {
    if (!std::isfinite(action.normX) || !std::isfinite(action.normY)) return;
    const auto displays = activeDisplayRects();
    if (displays.empty()) return;
    const auto last = static_cast<std::int64_t>(displays.size()) - 1;
    const auto& display = displays[static_cast<std::size_t>(std::clamp<std::int64_t>(action.displayIndex, 0, last))];
    const Point point{display.x + std::max(display.width - 1, 1.0) * unitInterval(action.normX),
                      display.y + std::max(display.height - 1, 1.0) * unitInterval(action.normY)};
    m_lastFractionalPointer = point;
    postMouse(m_leftButtonDown ? MouseEventType::leftDragged : MouseEventType::moved, point, MouseButtonNumber::left,
              0);

    using Action = AbsolutePointerAction::Action;
    switch (action.action) {
        case Action::move:
            break;
        case Action::leftClick: {
            const std::int64_t count =
                m_clicks.count(point, m_backends.clock.monotonicNow(), kAbsoluteMultiClickDistance);
            postMouse(MouseEventType::leftDown, point, MouseButtonNumber::left, count);
            postMouse(MouseEventType::leftUp, point, MouseButtonNumber::left, count);
            break;
        }
        case Action::doubleClick:
            m_clicks.record(point, m_backends.clock.monotonicNow(), 2);
            for (const std::int64_t state : {1, 2}) {
                postMouse(MouseEventType::leftDown, point, MouseButtonNumber::left, state);
                postMouse(MouseEventType::leftUp, point, MouseButtonNumber::left, state);
            }
            break;
        case Action::rightClick:
            postMouse(MouseEventType::rightDown, point, MouseButtonNumber::right, 1);
            postMouse(MouseEventType::rightUp, point, MouseButtonNumber::right, 1);
            break;
        case Action::leftDown:
            m_leftButtonDown = true;
            postMouse(MouseEventType::leftDown, point, MouseButtonNumber::left, 1);
            break;
        case Action::leftUp:
            m_leftButtonDown = false;
            postMouse(MouseEventType::leftUp, point, MouseButtonNumber::left, 1);
            break;
    }
}

}  // namespace ravu
