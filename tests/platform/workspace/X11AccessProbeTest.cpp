#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/workspace/X11AccessProbe.h"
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

// One connection, opened by the first probe and kept by every later one; it goes when the server
// does, which then reads as no access.
TEST(X11AccessProbe, KeepsOneConnectionForAsLongAsTheDisplayLasts) {
    auto server = std::make_unique<ravu::testing::PrivateXServer>();
    ASSERT_TRUE(server->started());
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
    server.reset();
    EXPECT_EQ(probe.probe(), HostAccess{});
    EXPECT_EQ(openSockets(), before) << "the dead connection is let go";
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
