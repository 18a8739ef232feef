#pragma once

#include <string>

#include "platform/workspace/AccessProbe.h"

namespace ravu::platform {

// Probes one X display (the default one when `displayName` is empty) over a connection of its
// own per check, so a display that goes away only reads as no access.
class X11AccessProbe final : public AccessProbe {
public:
    explicit X11AccessProbe(std::string displayName = {});
    HostAccess probe() override;

private:
    std::string m_displayName;
};

}  // namespace ravu::platform
