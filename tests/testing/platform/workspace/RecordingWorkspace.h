/*
 * Logs each workspace request as an enum value in one shared list, so a test can check both which
 * requests came and their order. The application name and window title come from what
 * setActiveWindow() last stored, and each read of either is counted separately.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/workspace/Workspace.h"

namespace ravu::platform {

enum class WorkspaceRequest { showAllWindows, showApplicationWindows, toggleShowDesktop, openApplicationLauncher };

// The test oracle: the requests in the order they came, and an active window the test sets.
class RecordingWorkspace final : public Workspace {
public:
    void showAllWindows() override { m_requests.push_back(WorkspaceRequest::showAllWindows); }
    void showApplicationWindows() override { m_requests.push_back(WorkspaceRequest::showApplicationWindows); }
    void toggleShowDesktop() override { m_requests.push_back(WorkspaceRequest::toggleShowDesktop); }
    void openApplicationLauncher() override { m_requests.push_back(WorkspaceRequest::openApplicationLauncher); }

    std::optional<std::string> frontmostApplicationName() override {
        // Counted even when the answer is nullopt, so a test can tell a name that was absent from
        // one nobody asked for.
        ++m_nameReads;
        return m_applicationName;
    }
    std::optional<std::string> focusedWindowTitle() override {
        ++m_titleReads;
        return m_windowTitle;
    }

    const std::vector<WorkspaceRequest>& requests() const { return m_requests; }
    // Replaces both values together: passing nullopt for the title clears an earlier one. Neither
    // the read counts nor the request log change.
    void setActiveWindow(std::optional<std::string> applicationName, std::optional<std::string> title) {
        m_applicationName = std::move(applicationName);
        m_windowTitle = std::move(title);
    }
    int nameReads() const { return m_nameReads; }
    int titleReads() const { return m_titleReads; }

private:
    std::vector<WorkspaceRequest> m_requests;
    std::optional<std::string> m_applicationName;
    std::optional<std::string> m_windowTitle;
    int m_nameReads = 0;
    int m_titleReads = 0;
};

}  // namespace ravu::platform
