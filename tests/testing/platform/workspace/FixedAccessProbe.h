#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/workspace/AccessProbe.h"

namespace ravu::platform {

// Answers what the test set, tells the watcher of each change, and counts the checks and the
// requests for access.
class FixedAccessProbe final : public AccessProbe {
public:
    HostAccess probe() override {
        ++m_probes;
        return m_access;
    }
    void watch(std::function<void()> changed) override { m_changed = std::move(changed); }
    void requestAccess(AccessRequest request) override { m_requests.push_back(request); }
    void set(HostAccess access) {
        m_access = access;
        if (m_changed) m_changed();
    }
    int probes() const { return m_probes; }
    const std::vector<AccessRequest>& requests() const { return m_requests; }

private:
    HostAccess m_access;
    int m_probes = 0;
    std::vector<AccessRequest> m_requests;
    std::function<void()> m_changed;
};

}  // namespace ravu::platform
