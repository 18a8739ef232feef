#include <gtest/gtest.h>

#include "platform/workspace/X11AccessProbe.h"

namespace ravu::platform {
namespace {

// The test display is an Xvfb with XTEST.
TEST(X11AccessProbe, TheTestDisplayAllowsInjectionAndCapture) {
    X11AccessProbe probe;
    EXPECT_EQ(probe.probe(), (HostAccess{.inputInjection = true, .screenCapture = true}));
}

TEST(X11AccessProbe, NoDisplayMeansNoAccess) {
    for (const char* name : {":93761", "not a display name"}) {
        X11AccessProbe probe(name);
        EXPECT_EQ(probe.probe(), HostAccess{}) << name;
    }
}

}  // namespace
}  // namespace ravu::platform
