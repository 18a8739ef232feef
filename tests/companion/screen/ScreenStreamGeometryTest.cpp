#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "companion/screen/ScreenStreamGeometry.h"

namespace ravu {
namespace {

TEST(EncodedSize, FollowsTheWidthLimitWithinTheSmallestSize) {
    struct Case {
        double width, height;
        std::int64_t maxWidth;
        EncodedSize expected;
    };
    const Case cases[] = {
        {3840, 2160, 1280, {1280, 720}},  {3840, 2160, 500, {640, 360}},   // never below 640 x 360
        {1512, 982, 1280, {1280, 830}},                                    // 831.3 rounds to 831, made even
        {1920, 1080, 1920, {1920, 1080}}, {1366, 768, 4000, {1366, 768}},  // never wider than the display
        {1365, 767, 4000, {1364, 766}},                                    // odd sides made even
        {500, 300, 1280, {640, 384}},                                      // a narrow display is raised to 640 wide
        {1000, 3000, 1280, {1000, 3000}},                                  // portrait
        {0, 0, 1280, {640, 640}},                                          // a display without size counts as 1 x 1
        {1920, 1080, -5, {640, 360}},     {1920, 1080, std::numeric_limits<std::int64_t>::max(), {1920, 1080}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodedSizeFor(c.width, c.height, c.maxWidth), c.expected)
            << c.width << "x" << c.height << " limit " << c.maxWidth;
    }
}

TEST(EncoderSettings, TellTheClientsRateAndTwiceItAsKeyFrameInterval) {
    struct Case {
        std::int64_t fps;
        int captureRate;
        std::int64_t expectedFrameRate;
        std::int64_t keyFrameInterval;
    };
    constexpr auto kLargest = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {5, 10, 5, 10},
        {30, 30, 30, 60},
        {120, 60, 120, 240},
        {0, 10, 1, 2},
        {-7, 10, 1, 2},
        {kLargest / 2 + 1, 60, kLargest / 2 + 1, kLargest},  // doubling would overflow
        {kLargest, 60, kLargest, kLargest},
    };
    for (const Case& c : cases) {
        const auto settings = encoderSettingsFor(1280, 720, c.fps);
        EXPECT_EQ(captureFrameRate(c.fps), c.captureRate) << c.fps;
        EXPECT_EQ(settings.expectedFrameRate, c.expectedFrameRate) << c.fps;
        EXPECT_EQ(settings.maxKeyFrameInterval, c.keyFrameInterval) << c.fps;
        EXPECT_EQ(settings.maxKeyFrameIntervalDuration, std::chrono::seconds(2));
        EXPECT_EQ(settings.averageBitRate, 3'200'000);
        EXPECT_EQ(settings.dataRateLimitBytes, 500'000);
        EXPECT_EQ(settings.dataRateLimitWindow, std::chrono::seconds(1));
        EXPECT_EQ(settings.width, 1280);
        EXPECT_EQ(settings.height, 720);
    }
}

const Rect kDisplay{0, 0, 1600, 1000};

TEST(FollowCursorCrop, ZoomAtOrBelowTheThresholdShowsTheWholeDisplay) {
    for (const double zoom : {1.0, 1.05, 0.0, -3.0, std::nan("")}) {
        FollowCursorCrop crop;
        EXPECT_EQ(crop.sourceRect(kDisplay, zoom, Point{400, 300}), (Rect{0, 0, 1600, 1000})) << zoom;
        EXPECT_EQ(crop.smoothedX(), 0) << "the smoothing does not move at " << zoom;
    }
}

TEST(FollowCursorCrop, CropsByTheZoomUpToFourTimes) {
    struct Case {
        double zoom;
        Rect expected;
    };
    const Case cases[] = {
        {1.06, {0, 0, 1509, 943}},  // 1600 / 1.06 = 1509.4, 1000 / 1.06 = 943.4; pinned to the corner
        {2, {0, 0, 800, 500}},
        {10, {0, 0, 400, 250}},
        {std::numeric_limits<double>::infinity(), {0, 0, 400, 250}},
    };
    for (const Case& c : cases) {
        FollowCursorCrop crop;
        EXPECT_EQ(crop.sourceRect(kDisplay, c.zoom, Point{10, 10}), c.expected) << c.zoom;
    }
}

TEST(FollowCursorCrop, APointerOnTheTopLeftCornerLeavesTheSmoothingUnsetSoTheNextIsTakenAtOnce) {
    FollowCursorCrop crop;
    EXPECT_EQ(crop.sourceRect(kDisplay, 2, Point{0, 0}), (Rect{0, 0, 800, 500}));
    EXPECT_EQ(crop.smoothedX(), 0);
    EXPECT_EQ(crop.smoothedY(), 0);
    EXPECT_EQ(crop.sourceRect(kDisplay, 2, Point{1000, 600}), (Rect{600, 350, 800, 500}));
    EXPECT_EQ(crop.smoothedX(), 1000);
    EXPECT_EQ(crop.smoothedY(), 600);
}

TEST(FollowCursorCrop, FollowsThePointerSmoothlyAndStaysOnTheDisplay) {
    FollowCursorCrop crop;
    crop.sourceRect(kDisplay, 2, Point{800, 500});
    // Each step keeps 65 % of the old position.
    const Rect step = crop.sourceRect(kDisplay, 2, Point{1000, 500});
    EXPECT_DOUBLE_EQ(crop.smoothedX(), 0.65 * 800 + 0.35 * 1000);
    EXPECT_EQ(step, (Rect{std::round(870 - 400.0), 250, 800, 500}));
    // Held at the bottom-right corner, and beyond it, the crop settles against that corner.
    Rect settled;
    for (int i = 0; i < 60; ++i) settled = crop.sourceRect(kDisplay, 2, Point{5000, 5000});
    EXPECT_EQ(settled, (Rect{800, 500, 800, 500}));
    EXPECT_NEAR(crop.smoothedX(), 1600, 1e-6);  // a pointer outside counts as on the nearest edge
}

TEST(FollowCursorCrop, WorksInTheCoordinatesOfADisplayBesideTheFirst) {
    const Rect second{1920, -200, 1280, 800};
    FollowCursorCrop crop;
    EXPECT_EQ(crop.sourceRect(second, 2, Point{1920 + 640, -200 + 400}), (Rect{320, 200, 640, 400}));
    FollowCursorCrop withoutPointer;
    EXPECT_EQ(withoutPointer.sourceRect(second, 2, std::nullopt), (Rect{320, 200, 640, 400}));  // the centre
}

}  // namespace
}  // namespace ravu
