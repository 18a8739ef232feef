/*
 * Presses the bars, switches and button of the "display" page and compares what the page shows
 * with what reached the preferences, the server or the login item. State that the page has to show
 * on opening is set before the window is built. Nothing is awaited in these tests: the effect of a
 * press must be there when the call returns.
 */
#include <gtest/gtest.h>

#include "testing/companion/ui/ViewFixture.h"

// The Display & Power tab: the stored appearance, the keep-awake flag with the power mode, and
// the login item.
namespace ravu {
namespace {

using testing::snapshotsReceived;
using testing::WindowScene;

// Segments are found by name inside their bar, "segment0" being the first. The temporary string
// lives until the end of the whole expression, so the pointer from c_str() stays valid during the
// call.
bool selected(WindowScene& window, const char* bar, int index) {
    return window.partIn(bar, ("segment" + std::to_string(index)).c_str())->property("selected").toBool();
}

TEST(DisplayTab, TheAppearanceBarStoresTheChoiceAndTheCaptionSaysIt) {
    testing::ViewFixture fixture;
    // Stored before the window opens, so the page has to cope with a text that matches none of its
    // three choices.
    fixture.appearance.setAppearanceModeRaw("sepia");
    WindowScene window(fixture, "display");
    EXPECT_TRUE(selected(window, "appearanceBar", 0)) << "an unknown text shows as System";
    EXPECT_EQ(window.text("appearanceCaption"),
              QStringLiteral("Automatically follows your desktop's System Light & Dark Mode."));
    EXPECT_EQ(fixture.preferences.stringValue(ui::AppearanceSetting::kKey), "sepia") << "kept until a choice";

    // The segments stand for System, Light and Dark, in the order 0, 1, 2, and are stored as
    // lower-case words.
    window.choose("appearanceBar", 2);
    EXPECT_EQ(fixture.preferences.stringValue(ui::AppearanceSetting::kKey), "dark");
    EXPECT_TRUE(selected(window, "appearanceBar", 2));
    EXPECT_EQ(window.text("appearanceCaption"),
              QStringLiteral("Always uses Dark appearance for Ravu on this computer."));
    window.choose("appearanceBar", 1);
    EXPECT_EQ(window.text("appearanceCaption"),
              QStringLiteral("Always uses Light appearance for Ravu on this computer."));
    window.choose("appearanceBar", 0);
    EXPECT_EQ(fixture.preferences.stringValue(ui::AppearanceSetting::kKey), "system");
}

// The bar shows the stored mode only while keeping awake is on; a choice sets the flag first,
// then the mode; the battery switch belongs to the two awake modes.
TEST(DisplayTab, ThePowerBarDrivesTheKeepAwakeFlagAndTheMode) {
    testing::ViewFixture fixture;
    testing::TestClient& client = fixture.greetedClient("Ada's iPad");
    fixture.server->setKeepMacAwake(false);  // the stored mode stays keepSystemAwake
    WindowScene window(fixture, "display");
    const QString idle = QStringLiteral(
        "The desktop manages sleep normally. Moving the trackpad or tapping Wake Mac in Ravu wakes dimmed displays "
        "instantly.");
    EXPECT_TRUE(selected(window, "powerBar", 0));
    EXPECT_EQ(window.text("powerCaption"), idle);
    EXPECT_FALSE(window.shows("keepAwakeOnBattery"));

    // Segment 1 stands for keepSystemAwake, which is already the stored mode, so this press has to
    // turn the flag on and leave the mode as it is.
    window.choose("powerBar", 1);
    EXPECT_TRUE(fixture.server->keepMacAwake());
    EXPECT_EQ(fixture.server->settings().macPowerMode, PowerMode::keepSystemAwake);
    EXPECT_EQ(snapshotsReceived(client), 1);
    EXPECT_TRUE(window.shows("keepAwakeOnBattery"));
    EXPECT_TRUE(window.text("powerCaption").startsWith(QStringLiteral("Recommended: the computer stays awake")));

    window.choose("powerBar", 2);
    EXPECT_EQ(fixture.server->settings().macPowerMode, PowerMode::keepDisplayAwake);
    EXPECT_TRUE(
        window.text("powerCaption").startsWith(QStringLiteral("Keeps both the computer and its display awake")));
    const bool battery = fixture.server->settings().keepAwakeOnBattery;
    window.toggle("keepAwakeOnBattery");
    EXPECT_EQ(fixture.server->settings().keepAwakeOnBattery, !battery);

    // Choosing the first segment clears the flag and also stores systemDefault. Clearing the flag
    // alone, as at the start of the test, leaves the awake mode stored.
    window.choose("powerBar", 0);
    EXPECT_FALSE(fixture.server->keepMacAwake());
    EXPECT_EQ(fixture.server->settings().macPowerMode, PowerMode::systemDefault);
    EXPECT_FALSE(window.shows("keepAwakeOnBattery"));

    // Keeping awake on with the default mode stored still reads as Default.
    fixture.server->setKeepMacAwake(true);
    EXPECT_TRUE(selected(window, "powerBar", 0));
    EXPECT_EQ(window.text("powerCaption"), idle);
}

TEST(DisplayTab, TheLoginSwitchTogglesTheLoginItemAndShowsWhatWasReadBack) {
    testing::ViewFixture fixture;
    // The refresh is needed for the permissions to take in the changed status; the window built
    // after it then starts with the switch off.
    fixture.loginItem.setStatus(platform::LoginItemStatus::notRegistered);
    fixture.permissions.refresh();
    WindowScene window(fixture, "display");
    const auto shown = [&] { return window.partIn("launchAtLogin", "switch")->property("checked").toBool(); };
    EXPECT_FALSE(shown());
    // Later counts are compared with this number, so the registration made during set-up is not
    // mistaken for one caused by the switch.
    const int registered = fixture.loginItem.registerCalls();  // the first grant registered it once
    window.toggle("launchAtLogin");
    EXPECT_EQ(fixture.loginItem.registerCalls(), registered + 1);
    EXPECT_TRUE(shown());
    window.toggle("launchAtLogin");
    EXPECT_EQ(fixture.loginItem.unregisterCalls(), 1);
    EXPECT_FALSE(shown());

    fixture.loginItem.failRegistrationWith(platform::LoginItemError::cannotWrite);
    window.toggle("launchAtLogin");
    EXPECT_FALSE(shown()) << "a refused registration leaves it off";
}

TEST(DisplayTab, TheLockAndBatteryButtonOpensTheDesktopsPowerSettings) {
    testing::ViewFixture fixture;
    WindowScene window(fixture, "display");
    window.click("powerSettingsButton");
    // The fixture counts the requests, so this also shows that one click asks just once.
    EXPECT_EQ(fixture.powerSettingsOpened, 1);
}

}  // namespace
}  // namespace ravu
