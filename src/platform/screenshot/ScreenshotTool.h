#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "platform/clipboard/Clipboard.h"

namespace ravu::platform {

enum class ScreenshotArea {
    fullScreen,
    selection,  // the user picks a region or a window
};

// The tool could not be started; `description` says why.
struct ScreenshotToolFailedToStart {
    std::string description;
};
// The tool ran; status 0 is success. The clipboard changed only if a picture was taken.
struct ScreenshotToolExited {
    int status = 0;
};
using ScreenshotOutcome = std::variant<ScreenshotToolFailedToStart, ScreenshotToolExited>;

// Takes a screenshot onto the clipboard, as a screenshot tool told to copy instead of saving.
// Main thread only; `finished` runs later on the main thread, never inside `take`, and not at
// all once the tool is destroyed.
class ScreenshotTool {
public:
    virtual ~ScreenshotTool() = default;
    virtual void take(ScreenshotArea area, std::function<void(ScreenshotOutcome)> finished) = 0;
};

class ScreenCaptureSystem;
struct HostDesktop;

// The whole screen is grabbed in-process (on Wayland a picture of the portal session's stream of
// the first display, from `capture`); a selection runs "maim -s" on X11 and has no counterpart on
// Wayland. Pictures land on `clipboard` as PNG images.
std::unique_ptr<ScreenshotTool> makeScreenshotTool(Clipboard& clipboard, ScreenCaptureSystem& capture,
                                                   const HostDesktop& desktop);

}  // namespace ravu::platform
