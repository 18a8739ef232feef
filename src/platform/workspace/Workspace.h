#pragma once

#include <memory>

namespace ravu::platform {

// What the companion asks of the desktop's window management, for the gestures that show
// windows or the desktop. Each request returns at once; nothing is reported back. Main thread.
class Workspace {
public:
    virtual ~Workspace() = default;

    virtual void showAllWindows() = 0;          // every window of every desktop
    virtual void showApplicationWindows() = 0;  // the windows of the front application
    virtual void toggleShowDesktop() = 0;       // windows out of the way, or back again
    virtual void openApplicationLauncher() = 0;
};

// The window manager of the X display, through the EWMH root-window requests.
std::unique_ptr<Workspace> makeWorkspace();

}  // namespace ravu::platform
