#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/PlatformResult.h"
#include "platform/displays/DisplayList.h"
#include "platform/video/Nv12Picture.h"

namespace ravu::platform {

// Displays are their bounds in device pixels, listed as the DisplayList lists them, the order
// pointer injection uses too: a display index means the same display everywhere. The pointer's
// location is in the same coordinates.

// What a running capture delivers: the source rectangle of the display (relative to its top-left
// corner), scaled to width x height, at most maxFramesPerSecond times a second, with at most
// queueDepth pictures held downstream.
struct CaptureSettings {
    Rect display;
    int width = 0;
    int height = 0;
    int maxFramesPerSecond = 30;
    Rect sourceRect;
    bool showsCursor = true;
    int queueDepth = 3;

    // The time one picture stands for at the highest frame rate.
    std::chrono::microseconds frameInterval() const {
        return std::chrono::microseconds(1'000'000 / std::max(maxFramesPerSecond, 1));
    }

    friend bool operator==(const CaptureSettings&, const CaptureSettings&) = default;
};

// One picture of a whole display at its own size: 32-bit BGRX, rows `width * 4` bytes apart.
struct StillPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgrx;
};

using CapturedPictureHandler = std::function<void(TimedPicture)>;
// The capture ended by itself (the display went away, the server was lost).
using CaptureStoppedHandler = std::function<void(PlatformError)>;

// A running capture. Pictures and the stop report come on the capture's own thread. A picture
// comes only when what it shows changed (the first always comes): a still screen delivers
// nothing, and its consumer repeats what it has when it needs to.
class CaptureStream {
public:
    virtual ~CaptureStream() = default;

    // Takes new settings from the next picture on; an error leaves the old ones in force.
    virtual std::optional<PlatformError> update(const CaptureSettings& settings) = 0;

    // Ends the capture and waits for its thread: no handler runs once this returns.
    virtual void stop() = 0;
};

class ScreenCaptureSystem {
public:
    virtual ~ScreenCaptureSystem() = default;

    virtual bool hasCaptureAccess() = 0;
    virtual Result<std::vector<Rect>> displays() = 0;
    // Nothing when the pointer cannot be asked for.
    virtual std::optional<Point> pointerLocation() = 0;
    virtual Result<std::unique_ptr<CaptureStream>> startCapture(const CaptureSettings& settings,
                                                                CapturedPictureHandler onPicture,
                                                                CaptureStoppedHandler onStopped) = 0;
    // The display of that index as it is now, for a screenshot; any thread but the main one, as
    // it may wait for the desktop a moment. Where the capture has no such picture, an error.
    virtual Result<StillPicture> stillPicture(std::size_t displayIndex);
};

}  // namespace ravu::platform
