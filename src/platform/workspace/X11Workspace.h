#pragma once

#include <string>

#include "platform/workspace/Workspace.h"

namespace ravu::platform {

// Talks to the window manager of one X display (the default one when `displayName` is empty)
// over a short-lived connection per request. The overview of all windows, of one application's
// windows and an application launcher have no standard request on X11: those are logged and
// otherwise left alone. The active window is the one the window manager names in the root
// window's _NET_ACTIVE_WINDOW; its application is its WM_CLASS class (else its instance, else the
// command of its _NET_WM_PID), its title _NET_WM_NAME, else WM_NAME.
class X11Workspace final : public Workspace {
public:
    explicit X11Workspace(std::string displayName = {});

    void showAllWindows() override;
    void showApplicationWindows() override;
    void toggleShowDesktop() override;
    void openApplicationLauncher() override;
    std::optional<std::string> frontmostApplicationName() override;
    std::optional<std::string> focusedWindowTitle() override;

private:
    std::string m_displayName;
};

}  // namespace ravu::platform
