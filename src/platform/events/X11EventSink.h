#pragma once

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "platform/X11Connection.h"
#include "platform/events/EventSink.h"
#include "platform/events/X11SpareKeycodes.h"

namespace ravu::platform {

// Posts the injector's events through XTEST on a display connection of its own. Modifier keys
// become real presses and releases of Control, Alt and Shift; a Mac click state becomes as many
// real clicks as the click series needs; pixel scrolling is gathered into wheel clicks (buttons 4
// to 7); text is typed on spare keycodes lent to its characters. On destruction it releases the
// modifiers it holds and empties the keycodes it lent. Main thread only.
class X11EventSink final : public EventSink {
public:
    struct Options {
        // How long a lent keycode keeps its character after its last use.
        std::chrono::milliseconds keymapRestoreDelay{250};
        // Scroll pixels that make one wheel click.
        double pixelsPerWheelClick = 40;
    };

    // At most this many wheel clicks per scroll event; the rest is dropped.
    static constexpr int kMaxWheelClicksPerEvent = 64;

    // The backend, or why the display cannot be used.
    static std::variant<std::unique_ptr<X11EventSink>, std::string> open(const char* displayName, Options options);
    static std::variant<std::unique_ptr<X11EventSink>, std::string> open(const char* displayName = nullptr) {
        return open(displayName, Options{});
    }
    ~X11EventSink() override;

    void post(const HostEvent& event) override;
    std::optional<Point> pointerLocation() override;

private:
    X11EventSink(X11Connection display, Options options);

    void postKey(const KeyStroke& key);
    void postText(const UnicodeText& text);
    void postMouse(const MouseEvent& mouse);
    void postScroll(const ScrollWheel& scroll);

    std::optional<std::uint8_t> keycodeFor(std::uint16_t macKeyCode);
    void pressKeycode(std::uint8_t keycode, bool isDown);
    // Brings Control, Alt and Shift to the given groups (x11::ModifierGroup bits).
    void setModifierGroups(unsigned groups);
    void moveTo(const Point& location);
    void clickButton(unsigned xButton, int times);
    void scrollAxis(double& accumulator, std::int32_t steps, ScrollUnit unit, unsigned positiveButton,
                    unsigned negativeButton);

    X11Connection m_display;
    Options m_options;
    x11::X11SpareKeycodes m_spareKeycodes;
    std::array<std::uint8_t, 3> m_modifierKeycodes{};      // Control, Alt, Shift
    unsigned m_downGroups = 0;                             // what is pressed in the server now
    unsigned m_heldGroups = 0;                             // what the last modifier change left held
    std::map<std::uint16_t, std::uint8_t> m_downKeycodes;  // Mac key code to the keycode pressed
    std::array<std::int64_t, 3> m_lastClickState{};        // per X button 1 to 3
    double m_verticalPixels = 0;
    double m_horizontalPixels = 0;
    bool m_warnedNoSpareKeycode = false;
};

}  // namespace ravu::platform
