#include "platform/events/X11HeldKeyRepeat.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>

#include <string_view>

namespace ravu::platform::x11 {

namespace {

// The name the server gives the XTEST keyboard of its core keyboard, which our events go to.
constexpr std::string_view kXtestKeyboardName = "Virtual core XTEST keyboard";

bool isSet(const char* bits, std::uint8_t keycode) { return (bits[keycode / 8] & (1 << (keycode % 8))) != 0; }

std::optional<XID> xtestKeyboardID(Display* display) {
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &eventBase, &errorBase)) return std::nullopt;
    int count = 0;
    XDeviceInfo* devices = XListInputDevices(display, &count);
    std::optional<XID> found;
    for (int i = 0; i < count && !found; ++i) {
        if (devices[i].name != nullptr && devices[i].name == kXtestKeyboardName) found = devices[i].id;
    }
    if (devices != nullptr) XFreeDeviceList(devices);
    return found;
}

// Calls `visit` with the device's keyboard feedbacks.
template <class Visit>
void forEachKeyboardFeedback(Display* display, XDevice* device, Visit visit) {
    int count = 0;
    XFeedbackState* feedbacks = XGetFeedbackControl(display, device, &count);
    const XFeedbackState* feedback = feedbacks;
    for (int i = 0; i < count; ++i) {
        if (feedback->c_class == KbdFeedbackClass) visit(*reinterpret_cast<const XKbdFeedbackState*>(feedback));
        feedback = reinterpret_cast<const XFeedbackState*>(reinterpret_cast<const char*>(feedback) + feedback->length);
    }
    if (feedbacks != nullptr) XFreeFeedbackList(feedbacks);
}

}  // namespace

std::unique_ptr<XtestKeyboard> XtestKeyboard::open(_XDisplay* display) {
    const auto id = xtestKeyboardID(display);
    if (!id) return nullptr;
    XDevice* device = XOpenDevice(display, *id);
    if (device == nullptr) return nullptr;
    std::optional<XID> feedbackID;
    forEachKeyboardFeedback(display, device, [&](const XKbdFeedbackState& keyboard) {
        if (!feedbackID) feedbackID = keyboard.id;
    });
    if (!feedbackID) {
        XCloseDevice(display, device);
        return nullptr;
    }
    return std::unique_ptr<XtestKeyboard>(new XtestKeyboard(display, device, *feedbackID));
}

XtestKeyboard::~XtestKeyboard() { XCloseDevice(m_display, static_cast<XDevice*>(m_device)); }

bool XtestKeyboard::repeats(std::uint8_t keycode) const {
    bool repeating = false;
    forEachKeyboardFeedback(m_display, static_cast<XDevice*>(m_device), [&](const XKbdFeedbackState& keyboard) {
        if (keyboard.id != m_feedbackID) return;
        repeating = keyboard.global_auto_repeat == AutoRepeatModeOn && isSet(keyboard.auto_repeats, keycode);
    });
    return repeating;
}

void XtestKeyboard::setRepeat(std::uint8_t keycode, bool on) {
    XKbdFeedbackControl control{};
    control.c_class = KbdFeedbackClass;
    control.length = sizeof control;
    control.id = m_feedbackID;
    control.key = keycode;
    control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
    XChangeFeedbackControl(m_display, static_cast<XDevice*>(m_device), DvKey | DvAutoRepeatMode,
                           reinterpret_cast<XFeedbackControl*>(&control));
}

X11HeldKeyRepeat::~X11HeldKeyRepeat() {
    for (const std::uint8_t keycode : m_silenced) setRepeat(keycode, true);
}

void X11HeldKeyRepeat::beforeHolding(std::uint8_t keycode) {
    if (m_held.contains(keycode) || m_silenced.contains(keycode) || !repeats(keycode)) return;
    setRepeat(keycode, false);
    m_silenced.insert(keycode);
}

void X11HeldKeyRepeat::holdExactly(const std::set<std::uint8_t>& held) {
    for (auto it = m_silenced.begin(); it != m_silenced.end();) {
        if (held.contains(*it)) {
            ++it;
            continue;
        }
        setRepeat(*it, true);
        it = m_silenced.erase(it);
    }
    m_held = held;
}

// Asked when a key goes down, so that a change the user made meanwhile is respected.
bool X11HeldKeyRepeat::repeats(std::uint8_t keycode) const {
    if (m_xtest) return m_xtest->repeats(keycode);
    XKeyboardState state{};
    XGetKeyboardControl(m_display, &state);
    return state.global_auto_repeat == AutoRepeatModeOn && isSet(state.auto_repeats, keycode);
}

void X11HeldKeyRepeat::setRepeat(std::uint8_t keycode, bool on) {
    if (m_xtest) return m_xtest->setRepeat(keycode, on);
    XKeyboardControl control{};
    control.key = keycode;
    control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
    XChangeKeyboardControl(m_display, KBKey | KBAutoRepeatMode, &control);
}

}  // namespace ravu::platform::x11
