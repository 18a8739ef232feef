#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/workspace/AccessProbe.h"

struct xcb_connection_t;

namespace ravu::platform {

// Probes one X display (the default one when `displayName` is empty) over one connection, opened
// at the first probe and kept: a probe is then two short requests, not a new client every time.
// A connection that fails (the display went away) reads as no access and is opened again at the
// next probe.
class X11AccessProbe final : public AccessProbe {
public:
    explicit X11AccessProbe(std::string displayName = {});
    ~X11AccessProbe() override;
    HostAccess probe() override;

private:
    struct ConnectionCloser {
        void operator()(xcb_connection_t* connection) const;
    };

    bool connect();

    std::string m_displayName;
    std::unique_ptr<xcb_connection_t, ConnectionCloser> m_connection;
    std::uint32_t m_root = 0;
};

}  // namespace ravu::platform
