#include <gtest/gtest.h>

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

TEST(X11AccessProbe, NoDisplayMeansNoAccess) {
    for (const char* name : {":93761", "not a display name"}) {
        X11AccessProbe probe(name);
        EXPECT_EQ(probe.probe(), HostAccess{}) << name;
    }
}

}  // namespace
}  // namespace ravu::platform
