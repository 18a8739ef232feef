// Before Xlib, whose macros (None, Bool) clash with GoogleTest's names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "companion/screen/ScreenStreamer.h"
#include "companion/screen/StreamerProbe.h"
#include "platform/capture/TestPattern.h"
#include "platform/capture/X11ScreenCapture.h"
#include "platform/video/H264TestDecoder.h"
#include "testing/PrivateXServer.h"
#include "testing/X11MovingPointer.h"

namespace ravu {
namespace {

const Rect kScreen{0, 0, 1920, 1080};
constexpr std::size_t kFrames = 12;

// The pattern's luma as the capture must see it, packed.
std::vector<std::uint8_t> patternLuma() {
    std::vector<std::uint8_t> luma;
    for (int y = 0; y < 1080; ++y) {
        for (int x = 0; x < 1920; ++x)
            luma.push_back(static_cast<std::uint8_t>(std::lround(testing::patternLuma(x, y))));
    }
    return luma;
}

platform::EncodedVideoFrame asEncoded(const ScreenVideoFrame& frame) {
    return {frame.isKeyFrame, frame.sps, frame.pps, frame.avccData};
}

// What a streamer sent of a private X screen showing the test pattern: at least kFrames frames,
// with a key frame asked for after the 4th and after the 8th, then a stop.
struct Recording {
    std::string problem{};  // empty when the recording could be made
    std::vector<ScreenVideoFrame> frames{};
    std::vector<std::size_t> requested{};  // the frames there were when each key frame was asked for
    std::vector<ScreenStreamStatus> statuses{};
};

void streamFrom(const std::string& displayName, Recording& recording) {
    platform::X11ScreenCapture capture([] { return std::vector{kScreen}; }, displayName);
    testing::StreamerProbe probe;
    {
        ScreenStreamer streamer(probe.onFrame(), probe.onStatus(), capture,
                                [](const platform::H264EncoderSettings& settings) {
                                    return platform::createH264Encoder(settings, {"/nonexistent"});
                                });
        testing::startAndWait(streamer, {1920, 30, 1.0, 0});
        for (const std::size_t count : {4u, 8u}) {
            recording.requested.push_back(probe.waitForFrames(count).size());
            streamer.requestKeyFrame();
        }
        probe.waitForFrames(kFrames);
        testing::stopAndWait(streamer, true);
    }
    recording.frames = probe.frames();
    recording.statuses = probe.statuses();
    if (recording.frames.size() < kFrames) recording.problem = "too few frames";
}

Recording record() {
    Recording recording;
    testing::PrivateXServer server;
    if (server.name().empty()) return {.problem = "Xvfb did not start"};
    Display* display = XOpenDisplay(server.name().c_str());
    if (!display) return {.problem = "the display does not answer"};
    {
        testing::PatternWindow window(display);
        XSync(display, False);
        const testing::X11MovingPointer moving(server.name());  // pictures at the full rate
        streamFrom(server.name(), recording);
    }
    XCloseDisplay(display);
    return recording;
}

// The stream is recorded once; each test checks one thing about it.
class ScreenStreamOnX : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_recording = std::make_unique<Recording>(record()); }
    static void TearDownTestSuite() { s_recording.reset(); }
    void SetUp() override { ASSERT_EQ(s_recording->problem, ""); }

    static const std::vector<ScreenVideoFrame>& frames() { return s_recording->frames; }
    static std::vector<std::size_t> keyFrames() {
        std::vector<std::size_t> keys;
        for (std::size_t i = 0; i < frames().size(); ++i) {
            if (frames()[i].isKeyFrame) keys.push_back(i);
        }
        return keys;
    }

    static std::unique_ptr<Recording> s_recording;
};

std::unique_ptr<Recording> ScreenStreamOnX::s_recording;

TEST_F(ScreenStreamOnX, ReportsStreamingThenStopped) {
    ASSERT_FALSE(s_recording->statuses.empty());
    EXPECT_EQ(s_recording->statuses.front().state, ScreenStreamStatus::State::streaming);
    EXPECT_EQ(s_recording->statuses.back().state, ScreenStreamStatus::State::stopped);
}

TEST_F(ScreenStreamOnX, FramesAreNumberedInOrderAtTheScreensSize) {
    for (std::size_t i = 0; i < frames().size(); ++i) {
        EXPECT_EQ(frames()[i].sequence, i + 1);
        EXPECT_EQ(frames()[i].width, 1920);
        EXPECT_EQ(frames()[i].height, 1080);
    }
}

TEST_F(ScreenStreamOnX, StartsWithAKeyFrameAndEveryKeyFrameDecodesOnItsOwn) {
    const auto keys = keyFrames();
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys[0], 0u);
    const auto source = patternLuma();
    for (const std::size_t i : keys) {
        testing::H264TestDecoder fresh;
        const auto pictures = fresh.decode(testing::toAnnexB(asEncoded(frames()[i])), true);
        ASSERT_EQ(pictures.size(), 1u) << "key frame " << i << " does not decode on its own";
        EXPECT_EQ(pictures[0].width, 1920);
        EXPECT_EQ(pictures[0].height, 1080);
        EXPECT_GT(testing::lumaPsnr(pictures[0].luma, source), 30.0) << "key frame " << i;
    }
}

// Each request makes a key frame of one of the frames encoded after it; a frame or two may
// already have been on their way.
TEST_F(ScreenStreamOnX, AKeyFrameFollowsEachRequestSoon) {
    const auto keys = keyFrames();
    for (const std::size_t after : s_recording->requested) {
        EXPECT_TRUE(
            std::any_of(keys.begin(), keys.end(), [&](std::size_t key) { return key >= after && key <= after + 6; }))
            << "no key frame soon after frame " << after;
    }
}

TEST_F(ScreenStreamOnX, TheWholeStreamDecodesToTheKnownPicture) {
    const auto source = patternLuma();
    testing::H264TestDecoder decoder;
    std::size_t decoded = 0;
    for (std::size_t i = 0; i < frames().size(); ++i) {
        for (const auto& picture :
             decoder.decode(testing::toAnnexB(asEncoded(frames()[i])), i + 1 == frames().size())) {
            EXPECT_GT(testing::lumaPsnr(picture.luma, source), 30.0) << "picture " << decoded;
            ++decoded;
        }
    }
    EXPECT_EQ(decoded, frames().size());
}

}  // namespace
}  // namespace ravu
