#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

struct _XDisplay;
union _XEvent;

namespace ravu::platform::x11 {

// Which keys a keyboard auto-repeats.
struct RepeatSetting {
    bool global = false;
    std::array<char, 32> perKey{};  // one bit per keycode
    bool repeats(std::uint8_t keycode) const;
    void set(std::uint8_t keycode, bool on);
};

// The server's XTEST keyboard, which repeats the keys XTEST holds on its own auto-repeat setting
// (the user's keyboard has its own).
class XtestKeyboard {
public:
    // None on a server without one.
    static std::unique_ptr<XtestKeyboard> open(_XDisplay* display);
    ~XtestKeyboard();
    XtestKeyboard(const XtestKeyboard&) = delete;
    XtestKeyboard& operator=(const XtestKeyboard&) = delete;

    RepeatSetting read() const;
    void setRepeat(std::uint8_t keycode, bool on);

private:
    XtestKeyboard(_XDisplay* display, void* device, unsigned long feedbackID)
        : m_display(display), m_device(device), m_feedbackID(feedbackID) {}

    _XDisplay* m_display;
    void* m_device;              // an XInput XDevice, whose type cannot be declared here
    unsigned long m_feedbackID;  // its keyboard feedback
};

// Keeps the X server from auto-repeating the keys we hold: the client repeats a held key itself,
// and a key held through XTEST would otherwise repeat in the server as well (and a held
// dictation key would repeat at all). A key's auto-repeat is turned off while we hold it and given
// back when we let go, and on destruction; keys that did not repeat are left alone. The setting
// changed is the XTEST keyboard's, so the user's own keyboard keeps repeating; a server without
// one repeats on the core keyboard's setting, which is changed instead. The setting is read once
// and then kept, until the server reports that someone changed the core keyboard's. Main thread
// only.
class X11HeldKeyRepeat {
public:
    explicit X11HeldKeyRepeat(_XDisplay* display);
    ~X11HeldKeyRepeat();
    X11HeldKeyRepeat(const X11HeldKeyRepeat&) = delete;
    X11HeldKeyRepeat& operator=(const X11HeldKeyRepeat&) = delete;

    // Before a key is pressed that stays down: its repeat goes off now, as the server decides on
    // repeating when the key goes down.
    void beforeHolding(std::uint8_t keycode);
    // The keycodes held now; those no longer held repeat again.
    void holdExactly(const std::set<std::uint8_t>& held);
    // Takes an event the connection received: a change of the repeat setting is read again.
    void handle(const _XEvent& event);

private:
    bool repeats(std::uint8_t keycode);
    void setRepeat(std::uint8_t keycode, bool on);

    _XDisplay* m_display;
    std::unique_ptr<XtestKeyboard> m_xtest;
    int m_xkbEventBase = -1;
    std::optional<RepeatSetting> m_setting;  // as last read, with our own changes
    std::set<std::uint8_t> m_held;
    std::set<std::uint8_t> m_silenced;  // held keys whose repeat we turned off
};

}  // namespace ravu::platform::x11
