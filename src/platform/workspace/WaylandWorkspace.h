#pragma once

#include "platform/workspace/Workspace.h"

namespace ravu::platform {

// A Wayland desktop tells no client which window is active or lets one arrange the others: the
// gestures are logged and left alone, and the dictation context (front application, window
// title) stays empty, which the log says once.
class WaylandWorkspace final : public Workspace {
public:
    void showAllWindows() override;
    void showApplicationWindows() override;
    void toggleShowDesktop() override;
    void openApplicationLauncher() override;
    std::optional<std::string> frontmostApplicationName() override;
    std::optional<std::string> focusedWindowTitle() override { return std::nullopt; }

private:
    bool m_saidNoContext = false;
};

}  // namespace ravu::platform
