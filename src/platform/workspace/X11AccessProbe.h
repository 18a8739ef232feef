#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/PathWatch.h"
#include "platform/workspace/AccessProbe.h"

struct xcb_connection_t;

namespace ravu::platform {

// Probes one X display (the default one when `displayName` is empty) over one connection, opened
// at the first probe and kept. What the server allows cannot change while the connection lasts,
// so it is asked once per connection. A connection that fails (the display went away) reads as no
// access and is opened again at the next probe. The watch hears the connection end; while there is
// none, it watches the display's socket (a local display) and otherwise looks again now and then.
class X11AccessProbe final : public AccessProbe {
public:
    // How often to look for a display that gives no sign of coming.
    static constexpr int kLookAgainMs = 30000;

    explicit X11AccessProbe(std::string displayName = {});
    ~X11AccessProbe() override;
    HostAccess probe() override;
    void watch(std::function<void()> changed) override;

private:
    struct ConnectionCloser {
        void operator()(xcb_connection_t* connection) const;
    };

    bool connect();
    // Reads what the server sent unasked; false when the connection has ended.
    bool connectionLasts();
    void dropConnection();
    void stopSocketWatch();
    void rearm();

    std::string m_displayName;
    std::unique_ptr<xcb_connection_t, ConnectionCloser> m_connection;
    HostAccess m_access;  // of the connection
    std::function<void()> m_changed;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<PathWatch> m_socketWatch;
    std::unique_ptr<QSocketNotifier> m_socketNotifier;
    QTimer m_lookAgain;
};

}  // namespace ravu::platform
