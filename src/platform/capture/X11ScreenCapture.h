#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/capture/ScreenCaptureSystem.h"

typedef struct _XDisplay Display;

namespace ravu::platform {

// The X11 capture: every X client may read the screen, so access is always there. Displays come
// from the given list (the desktop's screens, see DisplaySnapshot); each capture opens a connection
// of its own.
class X11ScreenCapture final : public ScreenCaptureSystem {
public:
    using DisplayList = std::function<std::vector<Rect>()>;

    // `displayName` empty means $DISPLAY.
    explicit X11ScreenCapture(DisplayList displays, std::string displayName = {});
    ~X11ScreenCapture() override;

    bool hasCaptureAccess() override { return true; }
    Result<std::vector<Rect>> displays() override;
    std::optional<Point> pointerLocation() override;
    Result<std::unique_ptr<CaptureStream>> startCapture(const CaptureSettings& settings,
                                                        CapturedPictureHandler onPicture,
                                                        CaptureStoppedHandler onStopped) override;

private:
    Display* connection();  // with m_mutex held

    const DisplayList m_displays;
    const std::string m_displayName;
    std::mutex m_mutex;  // the connection is asked from the streamer's control and capture threads
    Display* m_connection = nullptr;
    bool m_toldUnreachable = false;  // the log has said that the display does not answer
};

}  // namespace ravu::platform
