// Before Xlib, whose macros (None, Bool) clash with GoogleTest's names.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <future>

#include "platform/HostDesktop.h"
#include "platform/capture/DisplaySnapshot.h"
#include "platform/capture/PictureCollector.h"
#include "platform/capture/ScreenCaptureFactory.h"
#include "platform/displays/QtDisplayList.h"
#include "testing/platform/displays/FixedDisplayList.h"

namespace ravu::platform {
namespace {

TEST(DesktopCapture, CapturesTheDisplaysThatPointerInjectionCounts) {
    const QtDisplayList list;
    const DisplaySnapshot snapshot(list);
    const auto capture = makeScreenCaptureSystem(snapshot, HostDesktop{});
    // Read off the main thread, as the streamer does.
    auto displays = std::async(std::launch::async, [&] { return capture->displays(); }).get();
    ASSERT_TRUE(displays);
    EXPECT_EQ(displays.value(), list.activeDisplays());
    ASSERT_EQ(displays.value(), std::vector<Rect>{(Rect{0, 0, 1920, 1080})});
    EXPECT_TRUE(capture->pointerLocation());

    // Declared before the stream and so destroyed after it, because the handlers keep a pointer to
    // the collector.
    testing::PictureCollector collector;
    auto stream = capture->startCapture({displays.value()[0], 640, 360, 30, {0, 0, 1920, 1080}, true, 3},
                                        collector.onPicture(), collector.onStopped());
    ASSERT_TRUE(stream);
    const auto picture = collector.waitFor(0);
    // Stopped before the picture is checked, so a failed assertion does not leave the test with
    // the capture still running.
    stream.value()->stop();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 360);
}

TEST(DisplaySnapshot, FollowsTheListWhenTheScreensChange) {
    FixedDisplayList list({{0, 0, 1920, 1080}});
    const DisplaySnapshot snapshot(list);
    EXPECT_EQ(snapshot.displays(), list.activeDisplays());
    list.setDisplays({{0, 0, 1280, 800}, {1280, 0, 1920, 1080}});
    // The list already holds two displays, while the snapshot still answers with the one it read
    // earlier.
    EXPECT_EQ(snapshot.displays().size(), 1u);  // nothing changed on the desktop yet
    QScreen* screen = QGuiApplication::primaryScreen();
    // The signal is emitted by hand with the geometry the screen already has, so the two displays
    // expected below can only come from reading the list again. No event loop runs in between, so
    // this has to happen during the emit.
    Q_EMIT screen->geometryChanged(screen->geometry());
    EXPECT_EQ(snapshot.displays(), list.activeDisplays());
}

}  // namespace
}  // namespace ravu::platform
