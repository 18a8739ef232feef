#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/workspace/X11AccessProbe.h"
#include "testing/EventLoopWait.h"
#include "testing/PrivateXServer.h"

namespace ravu::platform {
namespace {

TEST(X11AccessProbe, AnXServerWithXTestAllowsInjectionAndCapture) {
    X11AccessProbe probe;  // the test's own display, which has XTEST
    EXPECT_EQ(probe.probe(), (HostAccess{.inputInjection = true, .screenCapture = true}));
}

TEST(X11AccessProbe, WithoutXTestInputCannotBeInjected) {
    const ravu::testing::PrivateXServer server({"-extension", "XTEST"});
    ASSERT_TRUE(server.started());
    X11AccessProbe probe(server.name());
    EXPECT_EQ(probe.probe(), (HostAccess{.inputInjection = false, .screenCapture = true}));
}

// The sockets this process holds open, by inode.
std::set<std::string> openSockets() {
    std::set<std::string> sockets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.starts_with("socket:")) sockets.insert(target);
    }
    return sockets;
}

// Holds a gone display's name, so that no other test's X server takes its number meanwhile: the
// server's abstract socket name is bound but not listened on, so a client is refused at once.
class DisplayNameHold {
public:
    explicit DisplayNameHold(const std::string& display) : m_socket(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        const std::string path = "/tmp/.X11-unix/X" + display.substr(1);  // past the ':'
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, path.data(), path.size());  // a leading NUL: abstract
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        m_held = ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    }
    ~DisplayNameHold() { ::close(m_socket); }
    DisplayNameHold(const DisplayNameHold&) = delete;
    DisplayNameHold& operator=(const DisplayNameHold&) = delete;

    bool held() const { return m_held; }
    std::string socketName() const {
        return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(m_socket)).string();
    }

private:
    int m_socket;
    bool m_held = false;
};

// A server on a display number far above those that servers picking the lowest free one take, so
// that once it is gone none of the tests running beside this one takes its name at once.
std::unique_ptr<ravu::testing::PrivateXServer> serverOnAnUncommonNumber() {
    const int first = 600 + static_cast<int>(::getpid() % 300);
    for (int number = first; number < first + 20; ++number) {
        auto server =
            std::make_unique<ravu::testing::PrivateXServer>(std::vector<std::string>{":" + std::to_string(number)});
        if (server->started()) return server;
    }
    return nullptr;
}

// One connection, opened by the first probe and kept by every later one; it goes when the server
// does, which then reads as no access.
TEST(X11AccessProbe, KeepsOneConnectionForAsLongAsTheDisplayLasts) {
    auto server = serverOnAnUncommonNumber();
    ASSERT_TRUE(server);
    X11AccessProbe probe(server->name());
    const std::set<std::string> before = openSockets();
    ASSERT_EQ(probe.probe(), (HostAccess{.inputInjection = true, .screenCapture = true}));
    const std::set<std::string> kept = openSockets();
    std::vector<std::string> opened;
    std::set_difference(kept.begin(), kept.end(), before.begin(), before.end(), std::back_inserter(opened));
    EXPECT_EQ(opened.size(), 1u) << "the probe's connection stays open";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(probe.probe(), (HostAccess{.inputInjection = true, .screenCapture = true}));
        EXPECT_EQ(openSockets(), kept) << "probe " << i << " used the same connection";
    }
    const std::string display = server->name();
    server.reset();
    const DisplayNameHold hold(display);
    ASSERT_TRUE(hold.held()) << display << " was taken by another X server as soon as it was free";
    std::set<std::string> withoutTheProbe = before;
    withoutTheProbe.insert(hold.socketName());
    EXPECT_EQ(probe.probe(), HostAccess{});
    EXPECT_EQ(openSockets(), withoutTheProbe) << "the dead connection is let go";
    EXPECT_EQ(probe.probe(), HostAccess{});
}

// The watch hears the display go away without a probe, from the event loop; a probe then reads
// no access.
TEST(X11AccessProbe, TheWatchHearsTheDisplayGoAway) {
    auto server = serverOnAnUncommonNumber();
    ASSERT_TRUE(server);
    X11AccessProbe probe(server->name());
    ASSERT_EQ(probe.probe(), (HostAccess{.inputInjection = true, .screenCapture = true}));
    int changes = 0;
    probe.watch([&] { ++changes; });
    const std::string display = server->name();
    server.reset();
    const DisplayNameHold hold(display);
    ASSERT_TRUE(hold.held()) << display << " was taken by another X server as soon as it was free";
    testing::waitUntil([&] { return changes != 0; }, std::chrono::seconds(5));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(probe.probe(), HostAccess{});
}

TEST(X11AccessProbe, NoDisplayMeansNoAccess) {
    for (const char* name : {":93761", "not a display name"}) {
        X11AccessProbe probe(name);
        EXPECT_EQ(probe.probe(), HostAccess{}) << name;
    }
}

}  // namespace
}  // namespace ravu::platform
