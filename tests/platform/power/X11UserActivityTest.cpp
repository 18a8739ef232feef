// clang-format off
// gtest and Qt before the X11 headers, whose macros (None, Bool, Status) break theirs.
#include "platform/power/X11UserActivity.h"
#include <gtest/gtest.h>
#include "testing/PrivateXServer.h"
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
// clang-format on

namespace ravu::platform {
namespace {

TEST(X11UserActivity, DeclaringActivityPowersBlankedMonitorsOn) {
    ravu::testing::PrivateXServer server;
    ASSERT_TRUE(server.started());
    Display* observer = XOpenDisplay(server.name().c_str());
    ASSERT_NE(observer, nullptr);
    int eventBase = 0;
    int errorBase = 0;
    if (!DPMSQueryExtension(observer, &eventBase, &errorBase) || !DPMSCapable(observer)) {
        XCloseDisplay(observer);
        GTEST_SKIP() << "this X server has no DPMS";
    }
    DPMSEnable(observer);
    DPMSForceLevel(observer, DPMSModeOff);
    XSync(observer, False);

    auto opened = X11UserActivity::open(server.name().c_str());
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<X11UserActivity>>(opened));
    std::get<std::unique_ptr<X11UserActivity>>(opened)->declareUserActivity();

    CARD16 level = DPMSModeOff;
    BOOL enabled = False;
    ASSERT_TRUE(DPMSInfo(observer, &level, &enabled));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(level, DPMSModeOn);
    XCloseDisplay(observer);
}

TEST(X11UserActivity, WorksOnAServerWithoutDpms) {
    // Xvfb has the screen saver but no DPMS: the wake must not touch DPMS there (a request to an
    // absent extension is an X error, which ends the process).
    ravu::testing::PrivateXServer server;
    ASSERT_TRUE(server.started());
    auto opened = X11UserActivity::open(server.name().c_str());
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<X11UserActivity>>(opened));
    auto& activity = *std::get<std::unique_ptr<X11UserActivity>>(opened);
    Display* observer = XOpenDisplay(server.name().c_str());
    ASSERT_NE(observer, nullptr);
    XForceScreenSaver(observer, ScreenSaverActive);
    XSync(observer, False);
    activity.declareUserActivity();
    activity.declareUserActivity();
    XSync(observer, False);  // the server still answers
    XCloseDisplay(observer);
}

TEST(X11UserActivity, NamesWhyADisplayCannotBeUsed) {
    auto opened = X11UserActivity::open(":9999");
    ASSERT_TRUE(std::holds_alternative<std::string>(opened));
    EXPECT_EQ(std::get<std::string>(opened), "no X display answers");
}

}  // namespace
}  // namespace ravu::platform
