/*
 * Turns host events into XTEST input on an X connection of its own. For keys and text, post()
 * first passes queued X events to the layout and repeat helpers; it then runs the event's handler,
 * tells the repeat helper which keycodes are down, and flushes unless a batch is open. Handlers
 * that need modifiers for one event set them with setModifierGroups() and go back to m_heldGroups,
 * what the held modifier keys stand for. A keysym missing from the layout gets a keycode lent by
 * m_spareKeycodes.
 */
#include "platform/events/X11EventSink.h"

// clang-format off
// Qt before the X11 headers, whose macros (Status, Bool, None) break Qt's.
#include "platform/Logging.h"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>

#include "platform/events/X11KeySymbols.h"

namespace ravu::platform {

namespace {

// In the order of m_modifierKeycodes: an index means the same modifier in both arrays.
constexpr unsigned kGroups[3] = {x11::kControlGroup, x11::kAltGroup, x11::kShiftGroup};

// X coordinates are 16-bit on the wire; anything beyond is off every screen anyway.
int toXCoordinate(double value) {
    // A NaN would pass through the clamp and leave the result of lround unspecified.
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::lround(std::clamp(value, -32768.0, 32767.0)));
}

unsigned xButtonFor(MouseButtonNumber button) {
    switch (button) {
        case MouseButtonNumber::left:
            return 1;
        case MouseButtonNumber::center:
            return 2;
        case MouseButtonNumber::right:
            return 3;
    }
    return 1;
}

}  // namespace

// Gives a sink or the reason there is none. XTEST is checked here because all input the sink makes
// goes through it.
std::variant<std::unique_ptr<X11EventSink>, std::string> X11EventSink::open(const char* displayName, Options options) {
    X11Connection display = openX11Connection(displayName);
    if (!display) return std::string("no X display answers");
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display.get(), &eventBase, &errorBase, &major, &minor)) {
        return std::string("the X server has no XTEST extension");
    }
    return std::unique_ptr<X11EventSink>(new X11EventSink(std::move(display), options));
}

// The layout's predicate calls m_spareKeycodes, which therefore has to be constructed before the
// layout first asks; the members' declaration order decides that.
X11EventSink::X11EventSink(X11Connection display, Options options)
    : m_display(std::move(display)),
      m_options(options),
      m_spareKeycodes(m_display.get(), options.keymapRestoreDelay),
      m_layout(m_display.get(), [this](std::uint8_t keycode) { return m_spareKeycodes.isSpare(keycode); }),
      m_repeat(m_display.get()) {
    const KeySym modifierKeysyms[3] = {XK_Control_L, XK_Alt_L, XK_Shift_L};
    for (std::size_t i = 0; i < m_modifierKeycodes.size(); ++i) {
        // Is 0 when no key has the keysym; setModifierGroups() and heldKeycodes() then pass over
        // that modifier.
        m_modifierKeycodes[i] = XKeysymToKeycode(m_display.get(), modifierKeysyms[i]);
    }
    // scrollAxis() divides by this value, so zero or less gives way to the default.
    if (m_options.pixelsPerWheelClick <= 0) m_options.pixelsPerWheelClick = Options{}.pixelsPerWheelClick;
}

X11EventSink::~X11EventSink() {
    // The server keeps faked keys down after the client is gone, so they are released here and
    // flushed before the connection closes.
    for (const auto& [macKeyCode, keycode] : m_downKeycodes) pressKeycode(keycode, false);
    setModifierGroups(0);
    m_repeat.holdExactly({});
    XFlush(m_display.get());
}

void X11EventSink::post(const HostEvent& event) {
    // Key and text events look keycodes up in the layout, so queued events go to it first. Mouse
    // and scroll events use only the modifier keycodes fixed at construction.
    if (!std::holds_alternative<MouseEvent>(event) && !std::holds_alternative<ScrollWheel>(event)) takeEvents();
    std::visit(
        [this](const auto& value) {
            using Event = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Event, KeyStroke>) postKey(value);
            if constexpr (std::is_same_v<Event, UnicodeText>) postText(value);
            if constexpr (std::is_same_v<Event, MouseEvent>) postMouse(value);
            if constexpr (std::is_same_v<Event, ScrollWheel>) postScroll(value);
        },
        event);
    // Comes after the handler, when modifiers pressed for a single key or text are up again and no
    // longer count as held.
    m_repeat.holdExactly(heldKeycodes());
    if (m_batchDepth == 0) XFlush(m_display.get());
}

void X11EventSink::endBatch() {
    // Batches nest: only the step from 1 to 0 flushes, and an end at depth 0 does nothing.
    if (m_batchDepth > 0 && --m_batchDepth == 0) XFlush(m_display.get());
}

// Waits until the server has processed all requests; False keeps queued events for takeEvents().
void X11EventSink::sync() { XSync(m_display.get(), False); }

void X11EventSink::takeEvents() {
    // XPending counts what has arrived without waiting, so XNextEvent never blocks here.
    while (XPending(m_display.get()) > 0) {
        XEvent event;
        XNextEvent(m_display.get(), &event);
        m_layout.handle(event);
        m_repeat.handle(event);
    }
}

std::set<std::uint8_t> X11EventSink::heldKeycodes() const {
    // A set, since two Mac keys may have resolved to the same keycode.
    std::set<std::uint8_t> held;
    for (const auto& [macKeyCode, keycode] : m_downKeycodes) held.insert(keycode);
    for (std::size_t i = 0; i < m_modifierKeycodes.size(); ++i) {
        if ((m_downGroups & kGroups[i]) != 0 && m_modifierKeycodes[i] != 0) held.insert(m_modifierKeycodes[i]);
    }
    return held;
}

// The age runs from the last read, not the last post: during a long stream of moves the server is
// still asked now and then, so that a move by another client is not overlooked for longer.
std::optional<Point> X11EventSink::pointerLocation() {
    const auto now = m_options.now();
    if (m_pointer && now - m_pointerReadAt < m_options.pointerTrustAge) return m_pointer;
    const auto pointer = queryRootPointer(m_display.get());
    if (!pointer) {
        // With the old value gone, moveTo() does not set a new one, and the next call asks the
        // server again.
        m_pointer.reset();
        return std::nullopt;
    }
    m_pointer = Point{static_cast<double>(pointer->x), static_cast<double>(pointer->y)};
    m_pointerReadAt = now;
    return m_pointer;
}

// The flags of a modifier change are the state after it, and may name modifiers that no key holds
// (Shift tapped with Command): those are down for this change only. What stays down is what the
// modifier keys still held stand for.
void X11EventSink::postModifierChange(const KeyStroke& key) {
    m_heldModifiers.change(key);
    m_heldGroups = m_heldModifiers.groups();
    const unsigned groups = x11::modifierGroupsForFlags(key.flags);
    if (key.isDown) {
        for (std::size_t i = 0; i < m_modifierKeycodes.size(); ++i) {
            // Only groups about to go down: with Control down and Control and Shift wanted, this
            // runs for Shift alone. It has to come before the press.
            if ((groups & ~m_downGroups & kGroups[i]) != 0) m_repeat.beforeHolding(m_modifierKeycodes[i]);
        }
    }
    setModifierGroups(groups);
    // After a press the groups of the flags stay down until a later event sets them anew; after a
    // release only those of held keys remain.
    if (!key.isDown) setModifierGroups(m_heldGroups);
}

void X11EventSink::postKey(const KeyStroke& key) {
    if (key.flagsChanged) return postModifierChange(key);
    if (!key.isDown) {
        // The release goes to the keycode that was pressed, whatever the keymap says now.
        // Clients read modifiers from presses only.
        const auto down = m_downKeycodes.find(key.macKeyCode);
        if (down == m_downKeycodes.end()) return;
        pressKeycode(down->second, false);
        m_spareKeycodes.letGo(down->second);
        m_downKeycodes.erase(down);
        return;
    }
    // A repeated press reuses the stored keycode, so the later release matches it even if the
    // keymap has changed.
    std::optional<std::uint8_t> keycode = m_downKeycodes.contains(key.macKeyCode)
                                              ? std::optional(m_downKeycodes.at(key.macKeyCode))
                                              : keycodeFor(key.macKeyCode);
    if (!keycode) return;
    if (!m_downKeycodes.contains(key.macKeyCode)) m_repeat.beforeHolding(*keycode);
    m_downKeycodes[key.macKeyCode] = *keycode;
    // Runs on repeated presses too, so hold() may be called several times before one letGo().
    m_spareKeycodes.hold(*keycode);
    // The modifiers must be down before the key, as clients read them from the press. For C with
    // Control flagged but not held, this sends Control down, C down, Control up; C stays down
    // until its own release.
    setModifierGroups(x11::modifierGroupsForFlags(key.flags));
    pressKeycode(*keycode, true);
    setModifierGroups(m_heldGroups);
}

std::optional<std::uint8_t> X11EventSink::keycodeFor(std::uint16_t macKeyCode) {
    const auto keysym = x11::keysymForMacKeyCode(macKeyCode);
    if (!keysym) return std::nullopt;
    // Only the keycode is taken; Shift comes from the event's flags, not from the placement's
    // level.
    if (const auto placement = m_layout.placementOf(*keysym, m_layout.activeGroup())) return placement->keycode;
    return m_spareKeycodes.lend(*keysym);  // a key this keyboard lacks
}

void X11EventSink::postText(const UnicodeText& text) {
    if (!text.isDown) return;  // the press typed it
    const unsigned group = m_layout.activeGroup();
    const unsigned baseGroups = x11::modifierGroupsForFlags(text.flags);
    const std::u16string& units = text.text;
    for (std::size_t offset = 0; offset < units.size();) {
        UChar32 point = 0;
        // Moves offset past one or two units: D83D DE00 is read as the single point U+1F600.
        U16_NEXT(units.data(), offset, units.size(), point);
        // A lone surrogate finds no keysym and is skipped.
        const auto keysym = x11::keysymForCodePoint(static_cast<char32_t>(point));
        // A character without a keysym is skipped, but one without a keycode ends the text. The
        // warning is given once per sink, and the modifiers are still put back below.
        if (keysym && !typeCharacter(*keysym, group, baseGroups)) {
            if (!m_warnedNoSpareKeycode) qCWarning(lcInput, "cannot type text: the keymap has no free keycode");
            m_warnedNoSpareKeycode = true;
            break;
        }
    }
    setModifierGroups(m_heldGroups);
}

bool X11EventSink::typeCharacter(unsigned long keysym, unsigned group, unsigned baseGroups) {
    std::optional<std::uint8_t> keycode;
    // The keymap's own key needs no keymap change, which every X client would have to read.
    if (const auto placement = m_layout.placementOf(keysym, group)) {
        keycode = placement->keycode;
        // The character's level decides Shift, whatever the flags say: a shifted placement adds
        // it, an unshifted one takes it away.
        setModifierGroups(placement->shifted ? baseGroups | x11::kShiftGroup : baseGroups & ~x11::kShiftGroup);
    } else {
        keycode = m_spareKeycodes.lend(keysym);  // the same keysym on every level
        setModifierGroups(baseGroups);
    }
    if (!keycode) return false;
    pressKeycode(*keycode, true);
    pressKeycode(*keycode, false);
    return true;
}

void X11EventSink::postMouse(const MouseEvent& mouse) {
    if (mouse.flags) setModifierGroups(x11::modifierGroupsForFlags(*mouse.flags));
    // Moves before any button event, so that the click lands at the event's location.
    moveTo(mouse.location);
    const unsigned xButton = xButtonFor(mouse.button);
    switch (mouse.type) {
        case MouseEventType::moved:
        case MouseEventType::leftDragged:
            break;
        case MouseEventType::leftDown:
        case MouseEventType::rightDown:
        case MouseEventType::otherDown:
            // Whole clicks come before the press that stays: a count of 1 sends press, release,
            // press, and the up event ends the last.
            clickButton(xButton, m_clickSeries.clicksBefore(mouse.button, mouse.clickState));
            XTestFakeButtonEvent(m_display.get(), xButton, True, CurrentTime);
            break;
        case MouseEventType::leftUp:
        case MouseEventType::rightUp:
        case MouseEventType::otherUp:
            m_clickSeries.released(mouse.button, mouse.clickState);
            XTestFakeButtonEvent(m_display.get(), xButton, False, CurrentTime);
            break;
    }
    if (mouse.flags) setModifierGroups(m_heldGroups);
}

void X11EventSink::postScroll(const ScrollWheel& scroll) {
    // A new gesture must not inherit the fraction of a click left by the one before.
    if (scroll.phase == ScrollPhase::began) {
        m_verticalPixels = 0;
        m_horizontalPixels = 0;
    }
    setModifierGroups(x11::modifierGroupsForFlags(scroll.flags));
    // X scrolls with buttons: 4 is up, 5 down, 6 left and 7 right, and positive steps go up and
    // left.
    scrollAxis(m_verticalPixels, scroll.verticalSteps, scroll.unit, 4, 5);
    scrollAxis(m_horizontalPixels, scroll.horizontalSteps, scroll.unit, 6, 7);
    setModifierGroups(m_heldGroups);
}

void X11EventSink::scrollAxis(double& accumulator, std::int32_t steps, ScrollUnit unit, unsigned positiveButton,
                              unsigned negativeButton) {
    double clicks = steps;
    if (unit == ScrollUnit::pixel) {
        accumulator += steps;
        // Pixels short of a click are carried over. At 40 pixels per click, 30 gives none and 30
        // more makes 60: one click, 20 kept. Truncation goes toward zero, so -50 gives one click
        // the other way and keeps -10.
        clicks = std::trunc(accumulator / m_options.pixelsPerWheelClick);
        accumulator -= clicks * m_options.pixelsPerWheelClick;
    }
    const auto count = static_cast<int>(std::min<double>(std::fabs(clicks), kMaxWheelClicksPerEvent));
    // With no whole click the count is 0 and nothing is sent, whichever button is chosen.
    clickButton(clicks > 0 ? positiveButton : negativeButton, count);
}

void X11EventSink::pressKeycode(std::uint8_t keycode, bool isDown) {
    // XTEST reads the last argument as a delay in milliseconds; CurrentTime is 0, meaning at once.
    XTestFakeKeyEvent(m_display.get(), keycode, isDown ? True : False, CurrentTime);
}

void X11EventSink::setModifierGroups(unsigned groups) {
    for (std::size_t i = 0; i < m_modifierKeycodes.size(); ++i) {
        const bool wanted = (groups & kGroups[i]) != 0;
        const bool down = (m_downGroups & kGroups[i]) != 0;
        // Only differences are sent: going from Control to Control and Shift presses Shift alone.
        // A modifier without a keycode never gets its bit in m_downGroups.
        if (wanted == down || m_modifierKeycodes[i] == 0) continue;
        pressKeycode(m_modifierKeycodes[i], wanted);
        m_downGroups ^= kGroups[i];
    }
}

void X11EventSink::moveTo(const Point& location) {
    const int x = toXCoordinate(location.x);
    const int y = toXCoordinate(location.y);
    // Screen -1 stands for the screen the pointer is on.
    XTestFakeMotionEvent(m_display.get(), -1, x, y, CurrentTime);
    // Where the server puts it, unless it is kept off that place (a confined pointer): the next
    // read after the age tells.
    if (m_pointer) m_pointer = Point{static_cast<double>(x), static_cast<double>(y)};
}

void X11EventSink::clickButton(unsigned xButton, int times) {
    for (int i = 0; i < times; ++i) {
        XTestFakeButtonEvent(m_display.get(), xButton, True, CurrentTime);
        XTestFakeButtonEvent(m_display.get(), xButton, False, CurrentTime);
    }
}

}  // namespace ravu::platform
