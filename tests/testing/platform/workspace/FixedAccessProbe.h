#pragma once

#include "platform/workspace/AccessProbe.h"

namespace ravu::platform {

// Answers what the test set, and counts the checks.
class FixedAccessProbe final : public AccessProbe {
public:
    HostAccess probe() override {
        ++m_probes;
        return m_access;
    }
    void set(HostAccess access) { m_access = access; }
    int probes() const { return m_probes; }

private:
    HostAccess m_access;
    int m_probes = 0;
};

}  // namespace ravu::platform
