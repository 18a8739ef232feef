#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/workspace/AccessProbe.h"

namespace ravu::platform {

// Answers what the test set, and counts the checks. Records every request for access; change()
// sets a new answer and tells the watcher, as a desktop that asked its user does.
class FixedAccessProbe final : public AccessProbe {
public:
    HostAccess probe() override {
        ++m_probes;
        return m_access;
    }
    void requestAccess(AccessRequest request) override { m_requests.push_back(request); }
    void setChangeHandler(std::function<void()> handler) override { m_onChange = std::move(handler); }

    void set(HostAccess access) { m_access = access; }
    void change(HostAccess access) {
        m_access = access;
        if (m_onChange) m_onChange();
    }
    int probes() const { return m_probes; }
    const std::vector<AccessRequest>& requests() const { return m_requests; }
    bool watched() const { return static_cast<bool>(m_onChange); }

private:
    HostAccess m_access;
    int m_probes = 0;
    std::vector<AccessRequest> m_requests;
    std::function<void()> m_onChange;
};

}  // namespace ravu::platform
