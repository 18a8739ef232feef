#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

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

// True once `condition` holds, looked at every 10 ms for up to `kWait`.
template <class Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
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

    // A desktop's picture may go to nobody while the capture's stream is still starting: it is
    // shown again until the capture holds one, as the desktop shows the screen's next change.
    bool showFirst(PipeWireCaptureStream& stream, std::uint32_t bgrx,
                   std::optional<PipeWireTestSource::Cursor> cursor = std::nullopt) {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!source->show(bgrx, cursor)) return false;
            if (stream.stillPicture(std::chrono::milliseconds(200))) return true;
        }
        return false;
    }
    // Whether the held picture has `bgrx` at (x, y).
    static bool holds(PipeWireCaptureStream& stream, int x, int y, std::uint32_t bgrx) {
        const auto still = stream.stillPicture(std::chrono::milliseconds(0));
        return still && pixelAt(*still, x, y) == bgrx;
    }

    testing::PrivatePipeWire pipeWire;
    std::unique_ptr<PipeWireTestSource> source;
    testing::PictureCollector collector;
    PointerWhereabouts pointer;
};

TEST_F(PipeWireCaptureStreamTest, EachPictureTheDesktopSendsArrivesAndTheNewestIsHeldForAStill) {
    const auto stream = capture({});
    ASSERT_TRUE(stream);
    ASSERT_TRUE(showFirst(*stream, kGreen));
    EXPECT_TRUE(holds(*stream, 10, 10, kGreen));
    const auto green = collector.waitFor(0);
    ASSERT_TRUE(green);
    EXPECT_EQ(green->width, kWidth);
    EXPECT_EQ(green->height, kHeight);

    ASSERT_TRUE(source->show(kBlue));
    EXPECT_TRUE(eventually([&] { return holds(*stream, 10, 10, kBlue); }));
    // Blue is darker than green: the pictures after the green ones (shown once or more) are blue.
    std::optional<testing::SeenPicture> blue;
    for (std::size_t index = 1; (blue = collector.waitFor(index)); ++index) {
        if (blue->at(10, 10) < green->at(10, 10)) break;
    }
    EXPECT_TRUE(blue) << "no picture of the blue screen arrived";
}

// Where the desktop sends the cursor beside the picture, it is drawn in with its hotspot on the
// position, also when a buffer brings only the cursor's move; the position is where the pointer
// is on the desktop.
TEST_F(PipeWireCaptureStreamTest, ACursorSentAsMetadataIsDrawnWhereItIsAndTellsWhereThePointerIs) {
    constexpr std::uint32_t red = 0x00FF0000;
    constexpr int hotspot = PipeWireTestSource::kHotspot;
    const auto stream = capture({.cursorAsMetadata = true}, Rect{1280, 0, kWidth, kHeight});
    ASSERT_TRUE(stream);
    ASSERT_TRUE(showFirst(*stream, kGreen, PipeWireTestSource::Cursor{20, 10}));
    EXPECT_TRUE(holds(*stream, 20 - hotspot, 10 - hotspot, red));
    EXPECT_TRUE(holds(*stream, 20 + 2, 10 + 2, red));
    EXPECT_TRUE(holds(*stream, 30, 30, kGreen));
    EXPECT_EQ(pointer.latest(), (Point{1300, 10}));

    source->moveCursor({40, 30});
    EXPECT_TRUE(eventually([&] { return holds(*stream, 40, 30, red); })) << "the cursor's move was not drawn";
    EXPECT_TRUE(holds(*stream, 20, 10, kGreen));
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
    ASSERT_TRUE(showFirst(*stream, kGreen));
    source->disconnect();
    const auto stopped = collector.waitForStop();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->description, PipeWireCaptureStream::kSharingStoppedText);
}

}  // namespace
}  // namespace ravu::platform
