/*
 * Works the switches, sliders and pickers of the "controls" page and checks where a change ends
 * up: in the server's settings, in the snapshots that reach a connected client, and in the control
 * itself. The way back is tested by letting the client send UpdateSettings and waiting for the
 * control to follow. Each call of snapshotsReceived counts what came since the call before, so the
 * expected numbers hold only if the calls keep their places between the steps.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "companion/ui/TextFormats.h"
#include "testing/companion/ui/ViewFixture.h"

// The Controls tab against a real server and the desktop's touchpad settings held in memory.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using testing::snapshotsReceived;
using testing::spinUntil;
using testing::WindowScene;

// Members are initialised in the order of their declaration, after the base class: the client must
// stay declared before the window, so that the page opens with a client already greeted.
// Destruction runs in reverse, and the window goes before the fixture it was built on.
struct ControlsFixture : testing::ViewFixture {
    ControlsFixture() : client(greetedClient("Ada's iPad")), window(*this, "controls") {
        // The overrides group is closed in a new window, which would leave rows such as
        // "naturalScrolling" hidden and out of reach of a click.
        window.root()->setProperty("showTrackpadOverrides", true);
    }
    bool flag(const char* key) { return settings->value(key).toBool(); }
    bool switchShows(const char* row) { return window.partIn(row, "switch")->property("checked").toBool(); }

    testing::TestClient& client;
    WindowScene window;
};

TEST(ControlsTab, EachSwitchWritesItsFieldOnceAndShowsUpdates) {
    ControlsFixture f;
    const std::pair<const char*, const char*> rows[] = {
        {"edgeScroll", "edgeScrollEnabled"},  {"momentum", "scrollMomentumEnabled"},
        {"pinch", "pinchToZoomEnabled"},      {"pencilHover", "pencilHoverMovesPointer"},
        {"autoPaste", "screenshotAutoPaste"},
    };
    for (const auto& [row, key] : rows) {
        SCOPED_TRACE(key);
        // The expectations are built from the value found, so the test does not depend on the
        // defaults of the five fields.
        const bool before = f.flag(key);
        f.window.toggle(row);
        EXPECT_EQ(f.flag(key), !before);
        EXPECT_EQ(snapshotsReceived(f.client), 1);
        EXPECT_TRUE(f.flag("matchMacTrackpadPrefs")) << "only Natural Scrolling ends following the desktop";
        EXPECT_EQ(f.switchShows(row), !before);
    }
    // The message carries the whole settings, so it starts from a copy of the current ones to
    // leave the other fields alone. The two fields are set to opposite values, which shows that
    // switches follow in both directions.
    ControlSettings update = f.server->settings();
    update.screenshotAutoPaste = false;
    update.pinchToZoomEnabled = true;
    f.client.send(msg::UpdateSettings{update});
    EXPECT_TRUE(spinUntil([&] { return !f.switchShows("autoPaste") && f.switchShows("pinch"); }));
}

TEST(ControlsTab, NaturalScrollingIsTwoChangesAndEndsFollowingTheDesktop) {
    ControlsFixture f;
    EXPECT_EQ(f.window.text("overridesStatus"), QStringLiteral("Synced with Desktop"));
    QSignalSpy changes(&*f.server, &RavuServer::settingsChanged);
    f.window.toggle("naturalScrolling");
    EXPECT_FALSE(f.flag("naturalScrolling"));
    EXPECT_FALSE(f.flag("matchMacTrackpadPrefs"));
    // One press writes naturalScrolling and the match flag separately, which makes two signals and
    // two snapshots.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(snapshotsReceived(f.client), 2);
    EXPECT_FALSE(f.switchShows("matchTrackpad"));
    EXPECT_EQ(f.window.text("overridesStatus"), QStringLiteral("Custom"));
}

// Turning the match on, or "Sync from Desktop", takes the desktop's touchpad settings in and leaves
// the fields it has nothing for alone; turning it off changes only the flag.
TEST(ControlsTab, MatchingTheDesktopCopiesItsTouchpadSettings) {
    ControlsFixture f;
    f.standIns.systemPreferences.setTrackpad(
        {.naturalScrolling = false, .tapToClickEnabled = false, .twoFingerRightClickEnabled = false});
    // The match starts switched on, so this press turns it off and the next one turns it on again.
    f.window.toggle("matchTrackpad");
    ControlSettings expected = f.server->settings();
    EXPECT_FALSE(expected.matchMacTrackpadPrefs);
    EXPECT_TRUE(expected.naturalScrolling) << "turning it off copies nothing";

    const double pointer = expected.pointerSpeed;
    f.window.toggle("matchTrackpad");
    // A reference to the server's own settings, unlike the copy above, so it shows them as they
    // are after the press.
    const ControlSettings& after = f.server->settings();
    EXPECT_TRUE(after.matchMacTrackpadPrefs);
    EXPECT_FALSE(after.naturalScrolling);
    EXPECT_FALSE(after.tapToClickEnabled);
    EXPECT_FALSE(after.twoFingerRightClickEnabled);
    EXPECT_EQ(after.pointerSpeed, pointer);
    // One snapshot for switching off and one for switching on: the three copied fields and the
    // flag go out as a single change.
    EXPECT_EQ(snapshotsReceived(f.client), 2);

    // The other fields are left unset this time, so tap to click keeps the false it got from the
    // sync before.
    f.standIns.systemPreferences.setTrackpad({.naturalScrolling = true});
    f.window.click("syncButton");
    EXPECT_TRUE(f.server->settings().naturalScrolling);
    EXPECT_FALSE(f.server->settings().tapToClickEnabled);
    EXPECT_EQ(snapshotsReceived(f.client), 1);
}

TEST(ControlsTab, SlidersWriteWhereTheUserSetsThemAndShowTheValue) {
    ControlsFixture f;
    QQuickItem* slider = f.window.partIn("pointerSpeed", "slider");
    // The slider's width and position are read next, and they are reliable only once pending
    // layout work is done.
    f.window.scene().polished();
    // A press three quarters along the track sets the value there.
    const QPointF track = slider->mapToScene(QPointF(slider->width() * 0.75, slider->height() / 2));
    QTest::mouseClick(&f.window.scene().window(), Qt::LeftButton, Qt::NoModifier, track.toPoint());
    const double written = f.server->settings().pointerSpeed;
    // The track runs from 0.6 to 3.5, so three quarters along is 0.6 + 0.75 * 2.9 = 2.775. The
    // tolerance allows for whole pixels and for the slider's own geometry.
    EXPECT_NEAR(written, 0.6 + 0.75 * (3.5 - 0.6), 0.1);
    EXPECT_GE(snapshotsReceived(f.client), 1);
    EXPECT_EQ(f.window.partIn("pointerSpeed", "valueText")->property("text").toString(),
              ui::TextFormats::speed(written));

    ControlSettings update = f.server->settings();
    update.scrollSpeed = 1.85;
    f.client.send(msg::UpdateSettings{update});
    QQuickItem* scroll = f.window.partIn("scrollSpeed", "slider");
    // The slider must hold exactly 1.85, while its text is rounded to one decimal and reads
    // "1.9x".
    EXPECT_TRUE(spinUntil([&] { return scroll->property("value").toDouble() == 1.85; }));
    EXPECT_EQ(f.window.partIn("scrollSpeed", "valueText")->property("text").toString(), QStringLiteral("1.9x"));
}

TEST(ControlsTab, SwipePickersWriteOnlyAUsersChoice) {
    ControlsFixture f;
    QQuickItem* vertical = f.window.partIn("threeFingerVertSwipe", "picker");
    f.window.pick(vertical, -1);
    EXPECT_EQ(f.settings->value("threeFingerVertSwipe").toString(), QStringLiteral("off"));
    f.window.pick(f.window.partIn("fourFingerHorizSwipe", "picker"), 1);
    EXPECT_EQ(f.settings->value("fourFingerHorizSwipe").toString(), QStringLiteral("navigatePages"));
    EXPECT_EQ(snapshotsReceived(f.client), 2);
    EXPECT_TRUE(f.flag("matchMacTrackpadPrefs"));

    ControlSettings update = f.server->settings();
    update.threeFingerVertSwipe = RavuSwipeVertMapping::missionControlAndExpose;
    QSignalSpy changes(&*f.server, &RavuServer::settingsChanged);
    f.client.send(msg::UpdateSettings{update});
    ASSERT_TRUE(spinUntil([&] { return vertical->property("currentIndex").toInt() == 1; }));
    // A write from the picker could come slightly after its index has changed. The pause gives it
    // time to happen, as a count taken at once would miss it.
    testing::spinFor(50ms);
    EXPECT_EQ(changes.count(), 1) << "the picker wrote nothing back";
}

TEST(ControlsTab, TheOverridesGroupStartsClosedInEveryNewWindow) {
    // Uses the plain fixture, because ControlsFixture opens the group itself. Both windows share
    // this fixture, so the second pass shows that opening the group in the first window was not
    // remembered.
    testing::ViewFixture fixture;
    for (int window = 0; window < 2; ++window) {
        WindowScene scene(fixture, "controls");
        EXPECT_FALSE(scene.part("overrides")->property("expanded").toBool());
        EXPECT_FALSE(scene.shows("naturalScrolling"));
        scene.click("disclosureHeader");
        EXPECT_TRUE(scene.shows("naturalScrolling"));
    }
}

}  // namespace
}  // namespace ravu
