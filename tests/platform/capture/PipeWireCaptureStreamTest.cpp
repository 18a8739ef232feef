#include <gtest/gtest.h>

#include <memory>

#include "platform/capture/PictureCollector.h"
#include "platform/capture/PipeWireCaptureStream.h"
#include "platform/capture/PipeWireTestSource.h"
#include "testing/PrivatePipeWire.h"

namespace ravu::platform {
namespace {

using testing::PipeWireTestSource;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr std::uint32_t kGreen = 0x0028C85A;  // BGRx read as a little-endian word: 0x00RRGGBB
constexpr std::uint32_t kBlue = 0x001040E0;
constexpr std::chrono::seconds kWait{20};

std::uint32_t pixelAt(const StillPicture& still, int x, int y) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, still.bgrx.data() + (static_cast<std::size_t>(y) * still.width + x) * 4, 4);
    return pixel & 0x00FFFFFF;
}

// A desktop's PipeWire with one screen stream, and the capture of it.
class PipeWireCaptureStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pipeWire.started()) << "pipewire, wireplumber and dbus-daemon are needed"; }

    // The stream shows the display at `display`; its pictures and its end go to `collector`.
    std::unique_ptr<PipeWireCaptureStream> capture(PipeWireTestSource::Offer offer,
                                                   Rect display = {0, 0, kWidth, kHeight}) {
        source = std::make_unique<PipeWireTestSource>(pipeWire.connect(), offer);
        const auto node = source->node();
        if (!node) return nullptr;
        auto connection = PipeWireConnection::open(pipeWire.connect());
        if (!connection) return nullptr;
        const CaptureSettings settings{display, kWidth, kHeight, 30, display, true, 3};
        auto opened = PipeWireCaptureStream::open({connection.value(), *node, display}, settings, collector.onPicture(),
                                                  collector.onStopped(), &pointer);
        if (!opened) return nullptr;
        return std::move(opened.value());
    }

    testing::PrivatePipeWire pipeWire;
    std::unique_ptr<PipeWireTestSource> source;
    testing::PictureCollector collector;
    PointerWhereabouts pointer;
};

TEST_F(PipeWireCaptureStreamTest, EachPictureTheDesktopSendsArrivesAndTheNewestIsHeldForAStill) {
    const auto stream = capture({});
    ASSERT_TRUE(stream);
    ASSERT_TRUE(source->show(kGreen));
    const auto green = collector.waitFor(0);
    ASSERT_TRUE(green);
    EXPECT_EQ(green->width, kWidth);
    EXPECT_EQ(green->height, kHeight);
    const auto greenStill = stream->stillPicture(kWait);
    ASSERT_TRUE(greenStill);
    EXPECT_EQ(pixelAt(*greenStill, 10, 10), kGreen);

    ASSERT_TRUE(source->show(kBlue));
    const auto blue = collector.waitFor(1);
    ASSERT_TRUE(blue);
    EXPECT_LT(blue->at(10, 10), green->at(10, 10));  // blue is darker than green
    const auto blueStill = stream->stillPicture(kWait);
    ASSERT_TRUE(blueStill);
    EXPECT_EQ(pixelAt(*blueStill, 10, 10), kBlue);
}

// Where the desktop sends the cursor beside the picture, it is drawn in with its hotspot on the
// position, also when a buffer brings only the cursor's move; the position is where the pointer
// is on the desktop.
TEST_F(PipeWireCaptureStreamTest, ACursorSentAsMetadataIsDrawnWhereItIsAndTellsWhereThePointerIs) {
    const auto stream = capture({.cursorAsMetadata = true}, Rect{1280, 0, kWidth, kHeight});
    ASSERT_TRUE(stream);
    constexpr int hotspot = PipeWireTestSource::kHotspot;
    ASSERT_TRUE(source->show(kGreen, PipeWireTestSource::Cursor{20, 10}));
    ASSERT_TRUE(collector.waitFor(0));
    auto still = stream->stillPicture(kWait);
    ASSERT_TRUE(still);
    EXPECT_EQ(pixelAt(*still, 20 - hotspot, 10 - hotspot), 0x00FF0000u);
    EXPECT_EQ(pixelAt(*still, 20 + 2, 10 + 2), 0x00FF0000u);
    EXPECT_EQ(pixelAt(*still, 30, 30), kGreen);
    EXPECT_EQ(pointer.latest(), (Point{1300, 10}));

    source->moveCursor({40, 30});
    ASSERT_TRUE(collector.waitFor(1)) << "a cursor's move is a new picture";
    still = stream->stillPicture(kWait);
    ASSERT_TRUE(still);
    EXPECT_EQ(pixelAt(*still, 40, 30), 0x00FF0000u);
    EXPECT_EQ(pixelAt(*still, 20, 10), kGreen);
    EXPECT_EQ(pointer.latest(), (Point{1320, 30}));
}

TEST_F(PipeWireCaptureStreamTest, ADesktopThatOffersOnlyGpuBuffersIsRefusedWithItsReason) {
    const auto stream = capture({.gpuBuffersOnly = true});
    ASSERT_TRUE(stream);
    const auto stopped = collector.waitForStop();
    ASSERT_TRUE(stopped) << "the capture waited without a word";
    EXPECT_EQ(stopped->description, PipeWireCaptureStream::kGpuBuffersText);
    EXPECT_EQ(collector.count(), 0u);
}

TEST_F(PipeWireCaptureStreamTest, TheDesktopEndingTheStreamEndsTheCaptureWithItsStatus) {
    const auto stream = capture({});
    ASSERT_TRUE(stream);
    ASSERT_TRUE(source->show(kGreen));
    ASSERT_TRUE(collector.waitFor(0));
    source->disconnect();
    const auto stopped = collector.waitForStop();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->description, PipeWireCaptureStream::kSharingStoppedText);
}

}  // namespace
}  // namespace ravu::platform
