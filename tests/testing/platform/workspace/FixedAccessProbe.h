#pragma once

#include "platform/workspace/AccessProbe.h"

namespace ravu::platform {

// Answers what the test set, tells the watcher of each change, and counts the checks.
class FixedAccessProbe final : public AccessProbe {
public:
    HostAccess probe() override {
        ++m_probes;
        return m_access;
    }
    void watch(std::function<void()> changed) override { m_changed = std::move(changed); }
    void set(HostAccess access) {
        m_access = access;
        if (m_changed) m_changed();
    }
    int probes() const { return m_probes; }

private:
    HostAccess m_access;
    int m_probes = 0;
    std::function<void()> m_changed;
};

}  // namespace ravu::platform
