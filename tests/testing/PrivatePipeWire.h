#pragma once

// A PipeWire daemon of the test's own, with WirePlumber linking its streams as on a desktop, in a
// runtime folder and on a session bus of the test's own, so that nothing reaches the machine's
// PipeWire or bus. Both end with the test (and with the test process, should it die first).

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/DBusMocks.h"
#include "testing/TemporaryFolder.h"

namespace ravu::testing {

class PrivatePipeWire {
public:
    PrivatePipeWire() {
        std::filesystem::create_directories(m_folder / "runtime");
        ::chmod((m_folder / "runtime").c_str(), 0700);
        if (!m_bus.started()) return;
        const std::string folder = m_folder.path().string();
        const std::vector<std::string> environment{
            "XDG_RUNTIME_DIR=" + folder + "/runtime",    "HOME=" + folder,
            "XDG_CONFIG_HOME=" + folder + "/config",     "XDG_STATE_HOME=" + folder + "/state",
            "XDG_DATA_HOME=" + folder + "/data",         "DBUS_SESSION_BUS_ADDRESS=" + m_bus.address(),
            "DBUS_SYSTEM_BUS_ADDRESS=" + m_bus.address()};
        m_daemon = std::make_unique<ChildProcess>(std::vector<std::string>{"pipewire"}, environment);
        if (!waitForSocket()) return;
        m_sessionManager = std::make_unique<ChildProcess>(std::vector<std::string>{"wireplumber"}, environment);
        m_started = m_sessionManager->spawned();
    }

    bool started() const { return m_started; }

    // A new client connection to the daemon, as the desktop portal hands one out; -1 on failure.
    int connect() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = socketPath();
        if (fd < 0 || path.size() >= sizeof address.sun_path) return fd < 0 ? -1 : (::close(fd), -1);
        path.copy(address.sun_path, path.size());
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

private:
    std::string socketPath() const { return (m_folder / "runtime" / "pipewire-0").string(); }

    bool waitForSocket() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const int fd = connect();
            if (fd >= 0) return ::close(fd), true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    TemporaryFolder m_folder;
    PrivateBus m_bus;
    std::unique_ptr<ChildProcess> m_daemon;
    std::unique_ptr<ChildProcess> m_sessionManager;  // the daemon's client: it ends first
    bool m_started = false;
};

}  // namespace ravu::testing
