#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "platform/events/ClickSeries.h"
#include "platform/events/EventSink.h"
#include "platform/events/HeldModifierKeys.h"
#include "platform/events/RemoteDesktopInput.h"
#include "platform/events/TypingLayout.h"
#include "platform/portal/PointerWhereabouts.h"
#include "platform/portal/PortalDisplays.h"

namespace ravu::platform {

// Posts the injector's events through a remote desktop session. Keys go by their evdev codes;
// Mac modifier keys become Control, Alt and Shift, held as long as their Mac keys are (Command
// and Control both as Control); typed text goes as the keysyms the active layout has for its
// characters, the compositor adding Shift or AltGr for their level, and characters the layout
// cannot type are left out and counted in the log. Absolute positions go to the stream of the
// display under them, relative moves as relative motion (the desktop tells no client where its
// pointer is, so the last position posted stands in); clicks follow the click series; pixel
// scrolling goes as smooth axis motion, ended with a finish at the end of a gesture. The
// desktop repeats held keys itself, so the injector's autorepeat presses are not posted. On
// destruction it releases what it holds. Main thread only.
class PortalEventSink final : public QObject, public EventSink {
    Q_OBJECT
public:
    // Pixels of scrolling per unit of the axis: a wheel click is 10 units, and 40 pixels.
    static constexpr double kPixelsPerAxisUnit = 4;

    PortalEventSink(RemoteDesktopInput& input, const PortalDisplays& displays, const TypingLayout& layout,
                    PointerWhereabouts& pointer, QObject* parent = nullptr);
    ~PortalEventSink() override;

    void post(const HostEvent& event) override;
    std::optional<Point> pointerLocation() override { return m_pointer.latest(); }

private:
    void postKey(const KeyStroke& key);
    void postModifierChange(const KeyStroke& key);
    void postText(const UnicodeText& text);
    void postMouse(const MouseEvent& mouse);
    void postScroll(const ScrollWheel& scroll);
    void moveTo(const MouseEvent& mouse);
    void pressButton(int evdevButton, bool pressed);
    // Brings Control, Alt and Shift to the given groups (x11::ModifierGroup bits).
    void setModifierGroups(unsigned groups);
    void reportLeftOut();

    RemoteDesktopInput& m_input;
    const PortalDisplays& m_displays;
    const TypingLayout& m_layout;
    PointerWhereabouts& m_pointer;
    unsigned m_downGroups = 0;
    unsigned m_heldGroups = 0;
    HeldModifierKeys m_heldModifiers;
    std::map<std::uint16_t, int> m_downKeys;  // Mac key code to the evdev code pressed
    std::set<int> m_downButtons;
    ClickSeries m_clickSeries;
    std::optional<Point> m_posted;  // where the last motion put the pointer, unrounded
    int m_leftOut = 0;              // characters left out since the last report
    QTimer m_leftOutReport;
    bool m_saidNoScreen = false;
};

}  // namespace ravu::platform
