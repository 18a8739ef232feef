#pragma once

#include <string>

#include "platform/workspace/Workspace.h"

namespace ravu::platform {

// Talks to the window manager of one X display (the default one when `displayName` is empty)
// over a short-lived connection per request. The overview of all windows, of one application's
// windows and an application launcher have no standard request on X11: those are logged and
// otherwise left alone.
class X11Workspace final : public Workspace {
public:
    explicit X11Workspace(std::string displayName = {});

    void showAllWindows() override;
    void showApplicationWindows() override;
    void toggleShowDesktop() override;
    void openApplicationLauncher() override;

private:
    std::string m_displayName;
};

}  // namespace ravu::platform
