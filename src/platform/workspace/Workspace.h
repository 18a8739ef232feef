#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ravu::platform {

// What the companion asks of the desktop's window management: the gestures that show windows or
// the desktop (each returns at once, nothing is reported back), and which application the user
// is working in, for the dictation context. Main thread.
class Workspace {
public:
    virtual ~Workspace() = default;

    virtual void showAllWindows() = 0;          // every window of every desktop
    virtual void showApplicationWindows() = 0;  // the windows of the front application
    virtual void toggleShowDesktop() = 0;       // windows out of the way, or back again
    virtual void openApplicationLauncher() = 0;

    // The name of the application whose window is active, empty when it has none; absent when no
    // window is active.
    virtual std::optional<std::string> frontmostApplicationName() = 0;
    // The title of the active window as UTF-8, unchanged; absent without an active window or title.
    virtual std::optional<std::string> focusedWindowTitle() = 0;
};

struct HostDesktop;

// X11: the window manager of the X display, through the EWMH root-window requests. Wayland has
// no standard protocol for any of it (see WaylandWorkspace).
std::unique_ptr<Workspace> makeWorkspace(const HostDesktop& desktop);

}  // namespace ravu::platform
