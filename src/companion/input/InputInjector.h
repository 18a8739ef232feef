#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/input/ClickCounter.h"
#include "companion/input/HeldKeyOwners.h"
#include "companion/input/InputClock.h"
#include "companion/input/KeyboardOutput.h"
#include "companion/input/PinchAccumulator.h"
#include "companion/input/ScrollMomentum.h"
#include "companion/input/WheelStepCarry.h"
#include "core/protocol/ControlEnums.h"
#include "core/protocol/ControlPayloads.h"
#include "core/protocol/ControlSettings.h"
#include "core/protocol/PointerMath.h"
#include "core/protocol/RavuDatagram.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/displays/DisplayList.h"
#include "platform/events/EventSink.h"
#include "platform/power/UserActivity.h"
#include "platform/preferences/SystemPreferences.h"
#include "platform/screenshot/ScreenshotTool.h"
#include "platform/workspace/Workspace.h"

namespace ravu {

// The one object that turns client input into host input events: keys with their owners, chords,
// typed text, pointer moves, clicks, scrolling with locally made momentum, pinch zoom and display
// wake. Lives on the main thread, as do all its operations and timers. Never reports a failure:
// unknown key names, missing displays and wire numbers that no real input makes are ignored.
// With "RAVU_DRY_RUN" set to "1" when it is made, it keeps all its state but posts nothing.
class InputInjector : public QObject {
    Q_OBJECT

public:
    // The host facilities it drives; they outlive the injector.
    struct Backends {
        platform::EventSink& events;
        platform::DisplayList& displays;
        platform::UserActivity& userActivity;
        InputClock& clock;
        platform::Clipboard& clipboard;
        platform::ScreenshotTool& screenshots;
        platform::Workspace& workspace;
        const platform::SystemPreferences& systemPreferences;
    };

    // One step of a paced sequence; returning false ends the sequence.
    using PacedStep = std::function<bool()>;

    InputInjector(ControlSettings settings, Backends backends, QObject* parent = nullptr);
    ~InputInjector() override;

    const ControlSettings& settings() const { return m_settings; }
    void setSettings(ControlSettings settings) { m_settings = std::move(settings); }

    // Called with the clipboard's new change count after a screenshot reached it.
    std::function<void(std::int64_t)> onScreenshotCopiedToClipboard;

    // Keyboard. Key strokes and typed text reach the host in the order they were asked for; text
    // goes in slices with a pause after each, on the main loop, and what is asked for meanwhile
    // waits behind it.
    void tapKey(std::string_view keyName, const std::vector<KeyModifier>& modifiers);
    void typeText(std::string_view text, bool autoPressReturn);
    void handleKeyEvent(const KeyEvent& event, const std::string& owner);
    std::vector<KeyModifier> currentHeldModifiers() const;
    // Modifier down, key down, key up, modifier up, 15 ms apart; returns at once.
    void performSteppedChord(std::string_view key, std::string_view modifier);
    // The chord's modifiers down in order, key down, key up, modifiers up in reverse; returns at once.
    void performCustomChord(const CustomChord& chord);
    void releaseOwner(const std::string& owner);
    // Also drops the text still waiting to be typed.
    void releaseAll();
    void deleteBackward(std::int64_t count);

    // Display wake and input datagrams.
    void wakeDisplayIfNeeded(bool force);
    void handleDatagram(const RavuDatagram& datagram);
    void performAbsolutePointer(const AbsolutePointerAction& action);

    // Pointer.
    void movePointer(double dx, double dy);
    void click(RavuDatagram::MouseButton button, std::uint8_t explicitCount);
    void setButton(RavuDatagram::MouseButton button, bool isDown);
    // Between a left-button press that starts a drag and its release.
    bool isLeftButtonDown() const { return m_leftButtonDown; }

    // Scrolling and pinch.
    void scroll(double dx, double dy, RavuDatagram::ScrollPhase phase);
    void handlePinch(double delta);
    void cancelLocalScrollMomentum(bool sendEnd);

    // System actions and gestures. Taps and dictation-key events happen before they return;
    // chords, the approve sequence and screenshots go on afterwards.
    void performRailAction(RailAction action, const std::string& owner);
    void performTrackpadGesture(RavuTrackpadGestureAction action);

private:
    // Shared by the keyboard, pointer and system-action operations.

    // Runs the first step now and each next one `gap` after the one before, on the main thread,
    // without blocking it in between; the steps not yet run are dropped if the injector goes.
    void runPacedSteps(std::chrono::milliseconds gap, std::vector<PacedStep> steps);
    // Posts one key event, unless in dry run, behind the keyboard output still waiting.
    void postKey(const MacKey& key, bool isDown, std::uint64_t modifierFlags, bool autorepeat = false);
    // tapKey() and handleKeyEvent() for a key already looked up.
    void tap(const MacKey& key, const std::vector<KeyModifier>& modifiers);
    void handleKey(const MacKey& key, bool isDown, const std::vector<KeyModifier>& modifiers, bool isRepeat,
                   const std::string& owner);
    void post(const platform::HostEvent& event);
    std::uint64_t heldModifierFlags() const;
    // The pointer now, or the origin when it cannot be read.
    Point pointerLocation() const;
    std::vector<PointerMath::DisplayRect> activeDisplayRects() const;

    // A stepped chord whose modifiers go down in order in its first step and up in reverse in its
    // last.
    void runSteppedChord(std::string_view key, std::vector<std::string> modifiers);
    // Starts a stepped chord as a task of its own on the main thread.
    void startChord(std::string_view key, std::vector<std::string> modifiers);
    void captureScreenshot(bool interactive);

    void continuePacedSteps(std::shared_ptr<std::vector<PacedStep>> steps, std::size_t next,
                            std::chrono::milliseconds gap);
    void postMouse(platform::MouseEventType type, Point location, platform::MouseButtonNumber button,
                   std::int64_t clickState, std::optional<platform::MouseDelta> delta = std::nullopt);
    void postScroll(std::int32_t verticalSteps, std::int32_t horizontalSteps, std::int64_t fixedVertical,
                    std::int64_t fixedHorizontal, platform::ScrollPhase phase, platform::MomentumPhase momentum);
    void postScrollSteps(WheelSteps steps, double deltaX, double deltaY, platform::ScrollPhase phase,
                         std::optional<bool> momentumContinues);
    void scrollWithDelta(double dx, double dy, RavuDatagram::ScrollPhase phase, double now);
    double scrollFactor() const;
    void startLocalScrollMomentum(ScrollMomentum::Velocity velocity);
    void stepLocalScrollMomentum();

    Backends m_backends;
    const bool m_dryRun;
    std::optional<std::chrono::nanoseconds> m_lastDisplayWakeTime;
    ControlSettings m_settings;
    bool m_leftButtonDown = false;
    std::optional<Point> m_lastFractionalPointer;
    std::optional<std::chrono::nanoseconds> m_lastPointerMoveTime;
    WheelStepCarry m_scrollCarry;
    bool m_sentScrollMomentumBegan = false;
    bool m_inPhasedScrollGesture = false;
    double m_lastPhasedScrollTime = 0;
    ScrollMomentum m_momentum;
    std::unique_ptr<RepeatingTimer> m_momentumTimer;
    PinchAccumulator m_pinch;
    ClickCounter m_clicks;
    HeldKeyOwners m_heldKeys;
    std::uint64_t m_chordEpoch = 0;
    KeyboardOutput m_keyboardOutput;  // key strokes and text, in order and paced
};

}  // namespace ravu
