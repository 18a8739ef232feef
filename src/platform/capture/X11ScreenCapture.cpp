#include "platform/capture/X11ScreenCapture.h"

// clang-format off
// Qt before the X11 headers, whose macros (Status, Bool, None) break Qt's.
#include "platform/Logging.h"
#include <X11/Xlib.h>
// clang-format on

#include <cerrno>
#include <utility>

#include "platform/X11Connection.h"
#include "platform/capture/X11CaptureStream.h"

namespace ravu::platform {

X11ScreenCapture::X11ScreenCapture(DisplayList displays, std::string displayName)
    : m_displays(std::move(displays)), m_displayName(std::move(displayName)) {}

X11ScreenCapture::~X11ScreenCapture() {
    if (m_connection) XCloseDisplay(m_connection);
}

Display* X11ScreenCapture::connection() {
    if (!m_connection) m_connection = XOpenDisplay(m_displayName.empty() ? nullptr : m_displayName.c_str());
    return m_connection;
}

// Said once until the display answers: a client may ask for the screen many times a second.
Result<std::vector<Rect>> X11ScreenCapture::displays() {
    {
        std::lock_guard lock(m_mutex);
        if (!connection()) {
            const PlatformError unreachable{ENXIO, "Cannot open the X display."};
            if (!std::exchange(m_toldUnreachable, true)) {
                qCWarning(lcScreenStream, "Could not list the displays: %s", unreachable.description.c_str());
            }
            return unreachable;
        }
        m_toldUnreachable = false;
    }
    return m_displays();
}

std::optional<Point> X11ScreenCapture::pointerLocation() {
    std::lock_guard lock(m_mutex);
    Display* display = connection();
    if (!display) return std::nullopt;
    const auto pointer = queryRootPointer(display);
    if (!pointer) return std::nullopt;  // the pointer is on another X screen
    return Point{double(pointer->x), double(pointer->y)};
}

Result<std::unique_ptr<CaptureStream>> X11ScreenCapture::startCapture(const CaptureSettings& settings,
                                                                      CapturedPictureHandler onPicture,
                                                                      CaptureStoppedHandler onStopped) {
    return X11CaptureStream::open(m_displayName, settings, std::move(onPicture), std::move(onStopped));
}

}  // namespace ravu::platform
