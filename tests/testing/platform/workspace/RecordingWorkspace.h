#pragma once

#include <vector>

#include "platform/workspace/Workspace.h"

namespace ravu::platform {

enum class WorkspaceRequest { showAllWindows, showApplicationWindows, toggleShowDesktop, openApplicationLauncher };

// The test oracle: the requests in the order they came.
class RecordingWorkspace final : public Workspace {
public:
    void showAllWindows() override { m_requests.push_back(WorkspaceRequest::showAllWindows); }
    void showApplicationWindows() override { m_requests.push_back(WorkspaceRequest::showApplicationWindows); }
    void toggleShowDesktop() override { m_requests.push_back(WorkspaceRequest::toggleShowDesktop); }
    void openApplicationLauncher() override { m_requests.push_back(WorkspaceRequest::openApplicationLauncher); }

    const std::vector<WorkspaceRequest>& requests() const { return m_requests; }

private:
    std::vector<WorkspaceRequest> m_requests;
};

}  // namespace ravu::platform
