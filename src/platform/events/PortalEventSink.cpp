#include "platform/events/PortalEventSink.h"

#include <linux/input-event-codes.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/Logging.h"
#include "platform/events/EvdevKeyCodes.h"
#include "platform/events/X11KeySymbols.h"

namespace ravu::platform {

namespace {

constexpr unsigned kGroups[3] = {x11::kControlGroup, x11::kAltGroup, x11::kShiftGroup};
// Slices of one text come a few milliseconds apart: what they left out is told once.
constexpr std::chrono::milliseconds kLeftOutReportDelay{250};

int evdevButtonFor(MouseButtonNumber button) {
    switch (button) {
        case MouseButtonNumber::left:
            return BTN_LEFT;
        case MouseButtonNumber::right:
            return BTN_RIGHT;
        case MouseButtonNumber::center:
            return BTN_MIDDLE;
    }
    return BTN_LEFT;
}

bool isPress(MouseEventType type) {
    return type == MouseEventType::leftDown || type == MouseEventType::rightDown || type == MouseEventType::otherDown;
}

bool isRelease(MouseEventType type) {
    return type == MouseEventType::leftUp || type == MouseEventType::rightUp || type == MouseEventType::otherUp;
}

bool finite(Point point) { return std::isfinite(point.x) && std::isfinite(point.y); }

// Control characters other than line breaks and tabs have no key.
bool typeable(char32_t point) { return point == U'\n' || point == U'\r' || point == U'\t' || point >= 0x20; }

}  // namespace

PortalEventSink::PortalEventSink(RemoteDesktopInput& input, const PortalDisplays& displays, const TypingLayout& layout,
                                 PointerWhereabouts& pointer, QObject* parent)
    : QObject(parent), m_input(input), m_displays(displays), m_layout(layout), m_pointer(pointer) {
    m_leftOutReport.setSingleShot(true);
    m_leftOutReport.setInterval(kLeftOutReportDelay);
    connect(&m_leftOutReport, &QTimer::timeout, this, [this] { reportLeftOut(); });
}

PortalEventSink::~PortalEventSink() {
    for (const auto& [macKeyCode, evdev] : m_downKeys) m_input.notifyKeyboardKeycode(evdev, false);
    setModifierGroups(0);
    for (const int button : m_downButtons) m_input.notifyPointerButton(button, false);
    if (m_leftOut > 0) reportLeftOut();
}

void PortalEventSink::post(const HostEvent& event) {
    std::visit(
        [this](const auto& value) {
            using Event = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Event, KeyStroke>) postKey(value);
            if constexpr (std::is_same_v<Event, UnicodeText>) postText(value);
            if constexpr (std::is_same_v<Event, MouseEvent>) postMouse(value);
            if constexpr (std::is_same_v<Event, ScrollWheel>) postScroll(value);
        },
        event);
}

// As on X11: the flags of a modifier change are the state after it, and may name modifiers no
// key holds (Shift tapped with Command), down for this change only.
void PortalEventSink::postModifierChange(const KeyStroke& key) {
    m_heldModifiers.change(key);
    m_heldGroups = m_heldModifiers.groups();
    setModifierGroups(x11::modifierGroupsForFlags(key.flags));
    if (!key.isDown) setModifierGroups(m_heldGroups);
}

void PortalEventSink::postKey(const KeyStroke& key) {
    if (key.flagsChanged) return postModifierChange(key);
    if (!key.isDown) {
        const auto down = m_downKeys.find(key.macKeyCode);
        if (down == m_downKeys.end()) return;
        m_input.notifyKeyboardKeycode(down->second, false);
        m_downKeys.erase(down);
        return;
    }
    if (m_downKeys.contains(key.macKeyCode)) return;  // an autorepeat: the desktop repeats held keys itself
    const auto evdev = evdevCodeForMacKeyCode(key.macKeyCode);
    if (!evdev) return;
    m_downKeys[key.macKeyCode] = *evdev;
    setModifierGroups(x11::modifierGroupsForFlags(key.flags));
    m_input.notifyKeyboardKeycode(*evdev, true);
    setModifierGroups(m_heldGroups);
}

void PortalEventSink::postText(const UnicodeText& text) {
    if (!text.isDown) return;  // the press typed it
    // The compositor adds Shift for the keysym's level itself.
    setModifierGroups(x11::modifierGroupsForFlags(text.flags) & ~x11::kShiftGroup);
    const std::u16string& units = text.text;
    for (std::size_t offset = 0; offset < units.size();) {
        UChar32 point = 0;
        U16_NEXT(units.data(), offset, units.size(), point);
        if (point < 0 || !typeable(static_cast<char32_t>(point))) continue;
        const auto keysym = m_layout.keysymFor(static_cast<char32_t>(point));
        if (!keysym) {
            ++m_leftOut;  // never typed as something else
            continue;
        }
        m_input.notifyKeyboardKeysym(*keysym, true);
        m_input.notifyKeyboardKeysym(*keysym, false);
    }
    setModifierGroups(m_heldGroups);
    if (m_leftOut > 0) m_leftOutReport.start();
}

// The count only: what the characters were is the user's text, which stays out of the log.
void PortalEventSink::reportLeftOut() {
    qCWarning(lcInput, "typed text: left out %d character(s) that the desktop's keyboard layout cannot type",
              m_leftOut);
    m_leftOut = 0;
}

void PortalEventSink::postMouse(const MouseEvent& mouse) {
    if (!finite(mouse.location)) return;
    if (mouse.flags) setModifierGroups(x11::modifierGroupsForFlags(*mouse.flags));
    moveTo(mouse);
    const int button = evdevButtonFor(mouse.button);
    if (isPress(mouse.type)) {
        for (int i = m_clickSeries.clicksBefore(mouse.button, mouse.clickState); i > 0; --i) {
            pressButton(button, true);
            pressButton(button, false);
        }
        pressButton(button, true);
    } else if (isRelease(mouse.type)) {
        m_clickSeries.released(mouse.button, mouse.clickState);
        pressButton(button, false);
    }
    if (mouse.flags) setModifierGroups(m_heldGroups);
}

// A move with a delta is relative: from where the pointer was last put when that is known, with
// its fraction, else by the rounded delta. A move without one puts the pointer on the stream of
// the display under the point. A click moves the pointer only when it is known to be elsewhere:
// the desktop's own pointer position is never guessed.
void PortalEventSink::moveTo(const MouseEvent& mouse) {
    const bool motion = mouse.type == MouseEventType::moved || mouse.type == MouseEventType::leftDragged;
    const std::optional<Point> believed = m_pointer.latest();
    if (motion && mouse.delta) {
        if (believed) {
            m_input.notifyPointerMotion(mouse.location.x - believed->x, mouse.location.y - believed->y);
            m_pointer.set(mouse.location);
        } else {
            m_input.notifyPointerMotion(static_cast<double>(mouse.delta->dx), static_cast<double>(mouse.delta->dy));
        }
        return;
    }
    if (!motion && (!believed || *believed == mouse.location)) return;
    const std::optional<PortalDisplay> display = displayShowing(m_displays.list(), mouse.location);
    if (!display) {
        if (!m_saidNoScreen) qCWarning(lcInput, "pointer: no shared screen to place the pointer on");
        m_saidNoScreen = true;
        return;
    }
    const Rect& bounds = display->bounds;
    const double x = std::clamp(mouse.location.x - bounds.x, 0.0, std::max(bounds.width - 1, 0.0));
    const double y = std::clamp(mouse.location.y - bounds.y, 0.0, std::max(bounds.height - 1, 0.0));
    m_input.notifyPointerMotionAbsolute(display->node, x, y);
    m_pointer.set(Point{bounds.x + x, bounds.y + y});
}

void PortalEventSink::pressButton(int evdevButton, bool pressed) {
    if (pressed) {
        m_downButtons.insert(evdevButton);
    } else {
        m_downButtons.erase(evdevButton);
    }
    m_input.notifyPointerButton(evdevButton, pressed);
}

void PortalEventSink::postScroll(const ScrollWheel& scroll) {
    setModifierGroups(x11::modifierGroupsForFlags(scroll.flags));
    // Positive Mac steps scroll up and left; positive axis motion scrolls down and right.
    if (scroll.unit == ScrollUnit::line) {
        if (scroll.verticalSteps != 0) m_input.notifyPointerAxisDiscrete(PointerAxis::vertical, -scroll.verticalSteps);
        if (scroll.horizontalSteps != 0) {
            m_input.notifyPointerAxisDiscrete(PointerAxis::horizontal, -scroll.horizontalSteps);
        }
    } else {
        const double dx = -scroll.horizontalSteps / kPixelsPerAxisUnit;
        const double dy = -scroll.verticalSteps / kPixelsPerAxisUnit;
        const bool finish = scroll.phase == ScrollPhase::ended || scroll.momentumPhase == MomentumPhase::end;
        if (dx != 0 || dy != 0 || finish) m_input.notifyPointerAxis(dx, dy, finish);
    }
    setModifierGroups(m_heldGroups);
}

void PortalEventSink::setModifierGroups(unsigned groups) {
    for (const unsigned group : kGroups) {
        const bool wanted = (groups & group) != 0;
        const bool down = (m_downGroups & group) != 0;
        if (wanted == down) continue;
        m_input.notifyKeyboardKeycode(evdevCodeForModifierGroup(group), wanted);
        m_downGroups ^= group;
    }
}

}  // namespace ravu::platform
