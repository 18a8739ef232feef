#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>

#include "platform/X11Connection.h"
#include "platform/events/ClickSeries.h"
#include "platform/events/EventSink.h"
#include "platform/events/HeldModifierKeys.h"
#include "platform/events/X11HeldKeyRepeat.h"
#include "platform/events/X11KeyboardLayout.h"
#include "platform/events/X11SpareKeycodes.h"

namespace ravu::platform {

// Posts the injector's events through XTEST on a display connection of its own. Modifier keys
// become real presses and releases of Control, Alt and Shift, held as long as their Mac modifier
// keys are; a Mac click state becomes as many real clicks as the click series needs; pixel
// scrolling is gathered into wheel clicks (buttons 4 to 7); text is typed on the keymap's own keys
// (with Shift where the character needs it) and, for characters the keymap lacks, on spare
// keycodes lent to them. The server does not auto-repeat the keys it holds. The pointer's place is
// asked of the server only when the one last posted or read is older than a short age, so that a
// stream of moves needs no round trip; another client's move shows once that age has passed. Events
// posted inside a batch go out together at its end. On destruction it
// releases what it holds, gives back the keys' auto-repeat and empties the keycodes it lent. Main
// thread only.
class X11EventSink final : public EventSink {
public:
    struct Options {
        // How long a lent keycode keeps its character after its last use.
        std::chrono::milliseconds keymapRestoreDelay{250};
        // Scroll pixels that make one wheel click.
        double pixelsPerWheelClick = 40;
        // How long the pointer's place, once posted or read, is taken as current without asking.
        std::chrono::milliseconds pointerTrustAge{100};
        std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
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
    void beginBatch() override { ++m_batchDepth; }
    void endBatch() override;
    // Returns once the server has handled everything posted (a round trip).
    void sync();

private:
    X11EventSink(X11Connection display, Options options);

    void postKey(const KeyStroke& key);
    void postText(const UnicodeText& text);
    void postMouse(const MouseEvent& mouse);
    void postScroll(const ScrollWheel& scroll);

    void postModifierChange(const KeyStroke& key);
    std::optional<std::uint8_t> keycodeFor(std::uint16_t macKeyCode);
    // Types one character on the keymap's own key for it or on a lent keycode; false when neither
    // exists.
    bool typeCharacter(unsigned long keysym, unsigned group, unsigned baseGroups);
    std::set<std::uint8_t> heldKeycodes() const;
    void pressKeycode(std::uint8_t keycode, bool isDown);
    // Brings Control, Alt and Shift to the given groups (x11::ModifierGroup bits).
    void setModifierGroups(unsigned groups);
    void moveTo(const Point& location);
    void clickButton(unsigned xButton, int times);
    // Reads the XKB events the connection received and hands them to whoever keeps state by them.
    void takeEvents();
    void scrollAxis(double& accumulator, std::int32_t steps, ScrollUnit unit, unsigned positiveButton,
                    unsigned negativeButton);

    X11Connection m_display;
    Options m_options;
    x11::X11SpareKeycodes m_spareKeycodes;
    x11::X11KeyboardLayout m_layout;
    x11::X11HeldKeyRepeat m_repeat;
    std::array<std::uint8_t, 3> m_modifierKeycodes{};  // Control, Alt, Shift
    unsigned m_downGroups = 0;                         // what is pressed in the server now
    unsigned m_heldGroups = 0;                         // what the held modifier keys stand for
    HeldModifierKeys m_heldModifiers;
    std::map<std::uint16_t, std::uint8_t> m_downKeycodes;  // Mac key code to the keycode pressed
    ClickSeries m_clickSeries;
    double m_verticalPixels = 0;
    double m_horizontalPixels = 0;
    bool m_warnedNoSpareKeycode = false;
    std::optional<Point> m_pointer;  // as last posted or read
    std::chrono::steady_clock::time_point m_pointerReadAt;
    int m_batchDepth = 0;
};

}  // namespace ravu::platform
