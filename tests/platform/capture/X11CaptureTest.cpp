// Before Xlib, whose macros (None, Bool) clash with GoogleTest's names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/capture/PictureCollector.h"
#include "platform/capture/TestPattern.h"
#include "platform/capture/X11ScreenCapture.h"

namespace ravu::platform {
namespace {

using namespace std::chrono_literals;
using testing::patternLuma;
using testing::PictureCollector;
using testing::SeenPicture;

// Share of the picture's pixels within `tolerance` of the pattern under the given mapping.
template <class Map>
double shareMatching(const SeenPicture& picture, Map toScreen, double tolerance) {
    // `toScreen` turns a picture position into the screen position it shows. The result is a share
    // from 0 to 1, so a few stray pixels do not fail a test: at 1920x1080 a share above 0.999
    // allows 2073 mismatches.
    int matching = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const auto [sx, sy] = toScreen(x, y);
            if (std::abs(picture.at(x, y) - patternLuma(sx, sy)) <= tolerance) ++matching;
        }
    }
    return double(matching) / (double(picture.width) * picture.height);
}

// Has to equal the screen size the private Xvfb is started with, since the parked pointer and the
// expected pictures depend on it.
const Rect kScreen{0, 0, 1920, 1080};

// Draws the pattern and moves the pointer over a connection of its own, while the capture under
// test is given just the display's name. What a test changes must therefore have reached the
// server before the capture can see it.
class X11Capture : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test's body but not TearDown(), which is why that checks
        // m_display before closing it.
        ASSERT_FALSE(m_displayName.empty()) << "Xvfb did not start";
        m_display = XOpenDisplay(m_displayName.c_str());
        ASSERT_TRUE(m_display);
        m_window.emplace(m_display);
        // Parks the pointer in the bottom right corner, away from the areas most tests look at.
        movePointer(1919, 1079);
    }
    void TearDown() override {
        // The window's destructor still uses the connection, so it has to go first.
        m_window.reset();
        if (m_display) XCloseDisplay(m_display);
    }

    void movePointer(int x, int y) {
        XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, x, y);
        // Waits until the server has handled the move; otherwise a capture on another connection
        // could still read the old position.
        XSync(m_display, False);
    }

    static CaptureSettings settings(Rect source, int width, int height, bool cursor = false) {
        return {kScreen, width, height, 60, source, cursor, 3};
    }

    std::unique_ptr<CaptureStream> start(const CaptureSettings& settings, PictureCollector& collector) {
        auto stream = m_capture.startCapture(settings, collector.onPicture(), collector.onStopped());
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and callers check for null.
        EXPECT_TRUE(stream) << (stream ? "" : stream.error().description);
        return stream ? std::move(stream.value()) : nullptr;
    }

    // The first picture of a capture with `settings`, which then stops.
    std::optional<SeenPicture> firstPicture(const CaptureSettings& settings) {
        // Gives nullopt both when the capture is refused and when it ends without a picture.
        PictureCollector collector;
        auto stream = start(settings, collector);
        if (!stream) return std::nullopt;
        auto picture = collector.waitFor(0);
        stream->stop();
        return picture;
    }

    // The private Xvfb that this folder's main() started for the process.
    const std::string m_displayName = [] {
        // getenv gives null when the variable is unset, and a std::string cannot be built from
        // null. The empty name is then caught by SetUp().
        const char* name = std::getenv("DISPLAY");
        return std::string(name ? name : "");
    }();
    // Members are initialized in the order of declaration, so m_displayName must stay above this
    // line.
    X11ScreenCapture m_capture{[] { return std::vector<Rect>{kScreen}; }, m_displayName};
    Display* m_display = nullptr;
    std::optional<testing::PatternWindow> m_window;
};

TEST_F(X11Capture, CapturesTheWholeDisplayAtItsOwnSize) {
    const auto picture = firstPicture(settings({0, 0, 1920, 1080}, 1920, 1080));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 1920);
    ASSERT_EQ(picture->height, 1080);
    EXPECT_GT(shareMatching(
                  *picture,
                  [](int x, int y) {
                      // Nothing is scaled, so picture and screen positions are the same and the
                      // tolerance of 2 has only small rounding differences to cover.
                      return std::pair{x, y};
                  },
                  2),
              0.999);
}

TEST_F(X11Capture, ScalesThePartOfTheDisplayItIsGiven) {
    const auto picture = firstPicture(settings({320, 180, 960, 540}, 480, 270));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 480);
    // Each picture pixel covers two by two screen pixels; the pattern's wrap-arounds blur.
    EXPECT_GT(shareMatching(
                  *picture,
                  [](int x, int y) {
                      // 960 / 480 and 540 / 270 both give a step of 2: picture pixel (100, 50)
                      // begins at screen position (520, 280).
                      return std::pair{320 + 2 * x, 180 + 2 * y};
                  },
                  4),
              0.97);
}

TEST_F(X11Capture, AnUpdateMovesTheSourceRectangle) {
    PictureCollector collector;
    auto stream = start(settings({0, 0, 640, 360}, 640, 360), collector);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(collector.waitFor(0));
    // update() returns an error when it refuses, so an empty result means the new settings were
    // taken.
    EXPECT_FALSE(stream->update(settings({1000, 600, 640, 360}, 640, 360)));
    // A picture already under way may still show the old place; the one after it shows the new.
    const auto showsNewPlace = [](const SeenPicture& picture) {
        return shareMatching(
                   picture,
                   [](int x, int y) {
                       return std::pair{1000 + x, 600 + y};
                   },
                   2) > 0.999;
    };
    // Taken after the update, so that pictures already collected from the old place are skipped.
    const std::size_t next = collector.count();
    auto picture = collector.waitFor(next);
    if (picture && !showsNewPlace(*picture)) picture = collector.waitFor(next + 1);
    stream->stop();
    ASSERT_TRUE(picture);
    EXPECT_GT(shareMatching(
                  *picture,
                  [](int x, int y) {
                      return std::pair{1000 + x, 600 + y};
                  },
                  2),
              0.999);
}

TEST_F(X11Capture, DrawsTheCursorWhereThePointerIsOnlyWhenAsked) {
    movePointer(500, 400);
    const Rect around{400, 300, 200, 200};
    PictureCollector withCursor;
    PictureCollector without;
    // Both captures run over the same area and differ only in the cursor setting, so a difference
    // between their pictures comes from the cursor.
    auto first = start(settings(around, 200, 200, true), withCursor);
    auto second = start(settings(around, 200, 200, false), without);
    ASSERT_TRUE(first && second);
    const auto shown = withCursor.waitFor(0);
    const auto hidden = without.waitFor(0);
    first->stop();
    second->stop();
    ASSERT_TRUE(shown && hidden);
    // Checked against the bare pattern first: a cursor drawn into both pictures would cancel out
    // in the comparison below.
    EXPECT_GT(shareMatching(
                  *hidden,
                  [](int x, int y) {
                      return std::pair{400 + x, 300 + y};
                  },
                  2),
              0.999);
    int changed = 0;
    int changedFarAway = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (std::abs(shown->at(x, y) - hidden->at(x, y)) <= 2) continue;
            ++changed;
            // The cursor's picture lies around its hot spot at (100, 100).
            if (std::abs(x - 100) > 64 || std::abs(y - 100) > 64) ++changedFarAway;
        }
    }
    // The limits leave the cursor's shape open: more than 20 changed pixels show that something
    // was drawn, and none may lie over 64 pixels from the hot spot in either direction.
    EXPECT_GT(changed, 20);
    EXPECT_EQ(changedFarAway, 0);
}

// A still screen brings no pictures after the first; a drawing on it brings one, and so does a
// moved pointer when the cursor is drawn in.
TEST_F(X11Capture, TakesAPictureOnlyWhenSomethingChanged) {
    PictureCollector collector;
    auto stream = start(settings(kScreen, 640, 360, true), collector);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(collector.waitFor(0));
    std::this_thread::sleep_for(300ms);  // whatever the pattern window still drew has come
    const std::size_t still = collector.count();
    std::this_thread::sleep_for(300ms);  // 18 frame intervals at 60 a second
    EXPECT_EQ(collector.count(), still) << "a still screen";

    // A child of the root window, raised above the pattern window so that it changes what the
    // screen shows.
    const Window drawn = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 10, 10, 50, 50, 0, 0,
                                             WhitePixel(m_display, DefaultScreen(m_display)));
    XMapRaised(m_display, drawn);
    XSync(m_display, False);
    // Indexes start at 0, so waiting for index `still` waits for one picture more than were
    // counted.
    EXPECT_TRUE(collector.waitFor(still)) << "a window drawn";
    // Lets late pictures of the new window arrive first, so that none is taken for the one the
    // pointer's move brings.
    std::this_thread::sleep_for(300ms);
    const std::size_t drawnCount = collector.count();
    movePointer(700, 500);
    EXPECT_TRUE(collector.waitFor(drawnCount)) << "the pointer moved";
    stream->stop();
    XDestroyWindow(m_display, drawn);
}

TEST_F(X11Capture, ReportsThePointerLocation) {
    movePointer(123, 456);
    const auto location = m_capture.pointerLocation();
    ASSERT_TRUE(location);
    EXPECT_EQ(location->x, 123);
    EXPECT_EQ(location->y, 456);
    const auto displays = m_capture.displays();
    ASSERT_TRUE(displays);
    // The list comes from the function handed to the capture's constructor.
    EXPECT_EQ(displays.value(), std::vector<Rect>{kScreen});
}

TEST_F(X11Capture, ADisplayBeyondTheScreenEndsTheCaptureWithAReport) {
    PictureCollector collector;
    CaptureSettings beyond = settings({0, 0, 1920, 1080}, 1920, 1080);
    // Begins at column 1920, just past the last column of the screen, 1919. The settings are well
    // formed, so the start succeeds and the failure arrives through the stop handler.
    beyond.display = {1920, 0, 1920, 1080};
    auto stream = start(beyond, collector);
    ASSERT_TRUE(stream);
    const auto stopped = collector.waitForStop();
    stream->stop();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->description, "The captured display is no longer available.");
    EXPECT_EQ(collector.count(), 0u);
}

TEST_F(X11Capture, RefusesSettingsItCannotCapture) {
    // Copies of usable settings, each then spoiled in one field, so that a refusal can be traced
    // to that field.
    std::vector<CaptureSettings> unusable(4, settings({0, 0, 640, 360}, 640, 360));
    // An odd width does not fit NV12, which stores colour for blocks of two by two pixels.
    unusable[0].width = 641;
    unusable[1].height = 0;
    unusable[2].display.width = 0;
    // NaN compares false with every number, so a check such as x < 0 alone would let it pass.
    unusable[3].sourceRect.x = std::nan("");
    PictureCollector collector;
    for (const CaptureSettings& s : unusable) {
        EXPECT_FALSE(m_capture.startCapture(s, collector.onPicture(), collector.onStopped()));
    }
    auto stream = start(settings({0, 0, 640, 360}, 640, 360), collector);
    ASSERT_TRUE(stream);
    // A running capture has to refuse the same settings, here by returning an error.
    EXPECT_TRUE(stream->update(unusable[0]));
    stream->stop();
}

// Uses no fixture, as it needs a display name that no server answers to. displays() has to fail
// although the list function could reply, and startCapture() reports the error directly instead of
// through the stop handler.
TEST(X11CaptureWithoutServer, SaysSoInsteadOfFailingHard) {
    X11ScreenCapture capture([] { return std::vector<Rect>{kScreen}; }, ":65000");
    const auto displays = capture.displays();
    ASSERT_FALSE(displays);
    EXPECT_EQ(displays.error().description, "Cannot open the X display.");
    EXPECT_FALSE(capture.pointerLocation());
    const auto stream = capture.startCapture(
        CaptureSettings{kScreen, 640, 360, 30, {0, 0, 1920, 1080}, true, 3}, [](TimedPicture) {}, [](PlatformError) {});
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().description, "Cannot open the X display.");
}

}  // namespace
}  // namespace ravu::platform
