// The one-tap host actions of the client's action rail, the trackpad gestures and screenshots.

#include <QPointer>
#include <string>

#include "companion/input/InputInjector.h"
#include "companion/input/KeyCodeMap.h"
#include "platform/Logging.h"

namespace ravu {

namespace {

using namespace std::chrono_literals;

constexpr auto kApprovePause = 25ms;
// The clipboard's count is read this long after the tool's exit.
constexpr auto kScreenshotSettle = 90ms;

// Whether the desktop's overview shortcut is on; a desktop that does not say counts as on.
bool isOverviewShortcutEnabled(const platform::SystemPreferences& preferences, platform::OverviewShortcut shortcut) {
    return preferences.overviewShortcutEnabled(shortcut).value_or(true);
}

}  // namespace

void InputInjector::startChord(std::string_view key, std::vector<std::string> modifiers) {
    m_backends.clock.callAfter(0ms, this, [this, key = std::string(key), modifiers = std::move(modifiers)] {
        runSteppedChord(key, modifiers);
    });
}

void InputInjector::performRailAction(RailAction action, const std::string& owner) {
    switch (action) {
        case RailAction::escape:
            return tapKey("esc", {});
        case RailAction::returnKey:
            return tapKey("return", {});
        case RailAction::space:
            return tapKey("space", {});
        case RailAction::tab:
            return tapKey("tab", {});
        case RailAction::copy:
            return startChord("c", {"command"});
        case RailAction::paste:
            return startChord("v", {"command"});
        case RailAction::undo:
            return startChord("z", {"command"});
        case RailAction::switchApp:
            return startChord("tab", {"option"});  // Alt+Tab: the desktop's window switcher
        case RailAction::missionControl:
            return startChord("up", {"control"});
        case RailAction::screenshot:
        case RailAction::screenshotFull:
            return captureScreenshot(false);
        case RailAction::screenshotSelection:
            return captureScreenshot(true);
        case RailAction::approve:
            m_backends.clock.callAfter(0ms, this, [this] {
                typeText("y", false);
                m_backends.clock.callAfter(kApprovePause, this, [this] { tapKey("return", {}); });
            });
            return;
        case RailAction::dictateShortcutDown:
        case RailAction::dictateShortcutUp: {
            const std::string& hotKey = m_settings.dictationShortcutKey;
            const auto& modifiers = m_settings.dictationShortcutModifiers;
            const bool isDown = action == RailAction::dictateShortcutDown;
            if (m_settings.dictationShortcutBehavior == DictationShortcutBehavior::toggle) {
                if (isDown) tapKey(hotKey, modifiers);
                return;
            }
            // Its own owner, so that releasing the session's keys leaves dictation running.
            handleKeyEvent(KeyEvent{hotKey, isDown, modifiers, false}, "dictate-" + owner);
            return;
        }
    }
}

void InputInjector::performTrackpadGesture(RavuTrackpadGestureAction action) {
    cancelLocalScrollMomentum(true);
    wakeDisplayIfNeeded(false);
    const auto& preferences = m_backends.systemPreferences;
    switch (action) {
        case RavuTrackpadGestureAction::off:
            return;
        case RavuTrackpadGestureAction::missionControl:
            if (isOverviewShortcutEnabled(preferences, platform::OverviewShortcut::allWindows))
                return startChord("up", {"control"});
            return m_backends.workspace.showAllWindows();
        case RavuTrackpadGestureAction::appExpose:
            if (isOverviewShortcutEnabled(preferences, platform::OverviewShortcut::applicationWindows))
                return startChord("down", {"control"});
            return m_backends.workspace.showApplicationWindows();
        case RavuTrackpadGestureAction::showDesktop:
            return m_backends.workspace.toggleShowDesktop();
        // The desktops' chords for these: Control+Alt+Left/Right between workspaces, Alt+Left/Right
        // back and forward.
        case RavuTrackpadGestureAction::switchSpaceLeft:
            return startChord("left", {"control", "option"});
        case RavuTrackpadGestureAction::switchSpaceRight:
            return startChord("right", {"control", "option"});
        case RavuTrackpadGestureAction::navigateBack:
            return startChord("left", {"option"});
        case RavuTrackpadGestureAction::navigateForward:
            return startChord("right", {"option"});
        case RavuTrackpadGestureAction::launchpad:
            return m_backends.workspace.openApplicationLauncher();
    }
}

void InputInjector::captureScreenshot(bool interactive) {
    const bool autoPaste = m_settings.screenshotAutoPaste;
    const std::int64_t countBefore = m_backends.clipboard.changeCount();
    const auto area = interactive ? platform::ScreenshotArea::selection : platform::ScreenshotArea::fullScreen;
    QPointer<InputInjector> self(this);
    m_backends.screenshots.take(area, [self, autoPaste, countBefore](platform::ScreenshotOutcome outcome) {
        if (const auto* failed = std::get_if<platform::ScreenshotToolFailedToStart>(&outcome)) {
            qCCritical(lcInput, "screencapture failed: %s", failed->description.c_str());
            return;
        }
        if (std::get<platform::ScreenshotToolExited>(outcome).status != 0 || !self) return;
        self->m_backends.clock.callAfter(kScreenshotSettle, self, [self, autoPaste, countBefore] {
            const std::int64_t count = self->m_backends.clipboard.changeCount();
            if (count == countBefore) return;
            if (self->onScreenshotCopiedToClipboard) self->onScreenshotCopiedToClipboard(count);
            // Control and "v", not Command: the paste chord as the desktop knows it.
            if (autoPaste && self) self->startChord("v", {"control"});
        });
    });
}

}  // namespace ravu
