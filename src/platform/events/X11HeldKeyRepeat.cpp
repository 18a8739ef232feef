/*
 * Switches off the server's auto-repeat for a key while it is held and switches it on again
 * afterwards. beforeHolding must run before the press: it looks the key up in a cached copy of the
 * setting, silences it if it repeats and records that. holdExactly then compares the record with
 * the keys really down and gives repeat back to the rest. Reads and writes go to the XTEST
 * keyboard when one could be opened and to the core keyboard otherwise. handle drops the cached
 * copy when XKB reports a change of the repeat controls, so the next lookup asks the server again.
 */
#include "platform/events/X11HeldKeyRepeat.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>

#include <algorithm>
#include <string_view>

namespace ravu::platform::x11 {

namespace {

// The name the server gives the XTEST keyboard of its core keyboard, which our events go to.
constexpr std::string_view kXtestKeyboardName = "Virtual core XTEST keyboard";

// The id is copied out before the list is freed, because the device names and records live inside
// that list.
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
    // Feedback records differ in size by class, so the walk advances by each record's own length
    // in bytes rather than by sizeof. The reference handed to `visit` is valid only until the list
    // is freed below.
    for (int i = 0; i < count; ++i) {
        if (feedback->c_class == KbdFeedbackClass) visit(*reinterpret_cast<const XKbdFeedbackState*>(feedback));
        feedback = reinterpret_cast<const XFeedbackState*>(reinterpret_cast<const char*>(feedback) + feedback->length);
    }
    if (feedbacks != nullptr) XFreeFeedbackList(feedbacks);
}

}  // namespace

bool RepeatSetting::repeats(std::uint8_t keycode) const {
    // Keycode 38 is bit 6 of byte 4 (38 / 8 = 4, 38 % 8 = 6). With the global switch off no key
    // counts as repeating, whatever its own bit says.
    return global && (perKey[keycode / 8] & (1 << (keycode % 8))) != 0;
}

void RepeatSetting::set(std::uint8_t keycode, bool on) {
    const auto bit = static_cast<char>(1 << (keycode % 8));
    perKey[keycode / 8] = static_cast<char>(on ? perKey[keycode / 8] | bit : perKey[keycode / 8] & ~bit);
}

std::unique_ptr<XtestKeyboard> XtestKeyboard::open(_XDisplay* display) {
    const auto id = xtestKeyboardID(display);
    if (!id) return nullptr;
    XDevice* device = XOpenDevice(display, *id);
    if (device == nullptr) return nullptr;
    std::optional<XID> feedbackID;
    // The first keyboard feedback found is the one read and changed from here on.
    forEachKeyboardFeedback(display, device, [&](const XKbdFeedbackState& keyboard) {
        if (!feedbackID) feedbackID = keyboard.id;
    });
    if (!feedbackID) {
        // No XtestKeyboard owns the device yet, so it has to be closed here; after the constructor
        // below, the destructor does it.
        XCloseDevice(display, device);
        return nullptr;
    }
    return std::unique_ptr<XtestKeyboard>(new XtestKeyboard(display, device, *feedbackID));
}

XtestKeyboard::~XtestKeyboard() { XCloseDevice(m_display, static_cast<XDevice*>(m_device)); }

RepeatSetting XtestKeyboard::read() const {
    // If no feedback has the remembered id, the defaults stay: nothing repeats, so beforeHolding
    // leaves every key alone.
    RepeatSetting setting;
    forEachKeyboardFeedback(m_display, static_cast<XDevice*>(m_device), [&](const XKbdFeedbackState& keyboard) {
        if (keyboard.id != m_feedbackID) return;
        setting.global = keyboard.global_auto_repeat == AutoRepeatModeOn;
        std::copy(std::begin(keyboard.auto_repeats), std::end(keyboard.auto_repeats), setting.perKey.begin());
    });
    return setting;
}

void XtestKeyboard::setRepeat(std::uint8_t keycode, bool on) {
    XKbdFeedbackControl control{};
    control.c_class = KbdFeedbackClass;
    control.length = sizeof control;
    control.id = m_feedbackID;
    control.key = keycode;
    control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
    // Key and mode are sent together so that the mode applies to this key alone; without DvKey it
    // would change the repeat of the whole device.
    XChangeFeedbackControl(m_display, static_cast<XDevice*>(m_device), DvKey | DvAutoRepeatMode,
                           reinterpret_cast<XFeedbackControl*>(&control));
}

X11HeldKeyRepeat::X11HeldKeyRepeat(_XDisplay* display) : m_display(display), m_xtest(XtestKeyboard::open(display)) {
    // A user's change (xset r, the desktop's keyboard settings) is made on the core keyboard and
    // reported for it; ours, on the XTEST keyboard, is not, so it does not make us read again.
    int opcode = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (XkbQueryExtension(display, &opcode, &m_xkbEventBase, &errorBase, &major, &minor)) {
        constexpr unsigned long kRepeat = XkbPerKeyRepeatMask | XkbRepeatKeysMask;
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbControlsNotify, kRepeat, kRepeat);
    } else {
        // The query may have written to the event base, so it is set back to the value that makes
        // handle ignore every event.
        m_xkbEventBase = -1;
    }
}

X11HeldKeyRepeat::~X11HeldKeyRepeat() {
    // m_xtest is destroyed only after this body, so the requests still reach the device they were
    // made on. The display must still be open here.
    for (const std::uint8_t keycode : m_silenced) setRepeat(keycode, true);
}

void X11HeldKeyRepeat::beforeHolding(std::uint8_t keycode) {
    // Only a key that repeated is recorded as silenced; recording another would turn on, at
    // release, a repeat the user had off. The lookup comes last because it may need a round trip.
    if (m_held.contains(keycode) || m_silenced.contains(keycode) || !repeats(keycode)) return;
    setRepeat(keycode, false);
    m_silenced.insert(keycode);
}

void X11HeldKeyRepeat::holdExactly(const std::set<std::uint8_t>& held) {
    // With 38 and 50 silenced and only 50 in `held`, 38 repeats again and leaves the set while 50
    // stays silent. A key passed to beforeHolding must therefore be in the next set given here, or
    // its repeat returns at once.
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

void X11HeldKeyRepeat::handle(const XEvent& event) {
    if (m_xkbEventBase < 0 || event.type != m_xkbEventBase) return;
    // Nothing is read here; a burst of reports costs one read at the next lookup. Keys already
    // silenced stay recorded in m_silenced, so they are still given back.
    if (reinterpret_cast<const XkbEvent&>(event).any.xkb_type == XkbControlsNotify) m_setting.reset();
}

// Read when a key goes down after a change was reported, so that a change the user made
// meanwhile is respected.
bool X11HeldKeyRepeat::repeats(std::uint8_t keycode) {
    if (!m_setting) {
        if (m_xtest) {
            m_setting = m_xtest->read();
        } else {
            XKeyboardState state{};
            XGetKeyboardControl(m_display, &state);
            m_setting = RepeatSetting{.global = state.global_auto_repeat == AutoRepeatModeOn};
            std::copy(std::begin(state.auto_repeats), std::end(state.auto_repeats), m_setting->perKey.begin());
        }
    }
    return m_setting->repeats(keycode);
}

void X11HeldKeyRepeat::setRepeat(std::uint8_t keycode, bool on) {
    // The cached copy follows our own change, which saves a reread. When it has been dropped there
    // is nothing to update: the next read follows this request on the same connection and sees its
    // result.
    if (m_setting) m_setting->set(keycode, on);
    if (m_xtest) return m_xtest->setRepeat(keycode, on);
    XKeyboardControl control{};
    control.key = keycode;
    control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
    XChangeKeyboardControl(m_display, KBKey | KBAutoRepeatMode, &control);
}

}  // namespace ravu::platform::x11
