// Before Xlib, whose macros (None, Bool) clash with GoogleTest's names.
#include <gtest/gtest.h>

#include "companion/screen/MacScreenStreamer.h"
#include "companion/screen/StreamerProbe.h"
#include "platform/capture/TestPattern.h"
#include "platform/capture/X11ScreenCapture.h"
#include "platform/video/H264TestDecoder.h"
#include "testing/PrivateXServer.h"

namespace ravu {
namespace {

const Rect kScreen{0, 0, 1920, 1080};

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

TEST(ScreenStreamOnX, AKnownPictureComesBackThroughTheDecoder) {
    testing::PrivateXServer server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_TRUE(display);
    {
        testing::PatternWindow window(display);
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 1919, 1079);
        XSync(display, False);

        platform::X11ScreenCapture capture([] { return std::vector{kScreen}; }, server.name());
        testing::StreamerProbe probe;
        std::vector<ScreenVideoFrame> frames;
        std::vector<std::size_t> requested;  // indices of the first frame after each key-frame request
        {
            MacScreenStreamer streamer(probe.onFrame(), probe.onStatus(), capture,
                                       [](const platform::H264EncoderSettings& settings) {
                                           return platform::createH264Encoder(settings, {"/nonexistent"});
                                       });
            testing::startAndWait(streamer, {1920, 30, 1.0, 0});
            ASSERT_EQ(probe.statuses().at(0).state, ScreenStreamStatus::State::streaming);
            for (const std::size_t count : {4u, 8u}) {
                frames = probe.waitForFrames(count);
                requested.push_back(frames.size());
                streamer.requestKeyFrame();
            }
            frames = probe.waitForFrames(12);
            testing::stopAndWait(streamer, true);
        }
        frames = probe.frames();
        ASSERT_GE(frames.size(), 12u);

        const auto source = patternLuma();
        std::vector<std::size_t> keyFrames;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].sequence, i + 1);
            EXPECT_EQ(frames[i].width, 1920);
            EXPECT_EQ(frames[i].height, 1080);
            if (!frames[i].isKeyFrame) continue;
            keyFrames.push_back(i);
            testing::H264TestDecoder fresh;
            const auto pictures = fresh.decode(testing::toAnnexB(asEncoded(frames[i])), true);
            ASSERT_EQ(pictures.size(), 1u) << "key frame " << i << " does not decode on its own";
            EXPECT_EQ(pictures[0].width, 1920);
            EXPECT_EQ(pictures[0].height, 1080);
            EXPECT_GT(testing::lumaPsnr(pictures[0].luma, source), 30.0) << "key frame " << i;
        }
        ASSERT_FALSE(keyFrames.empty());
        EXPECT_EQ(keyFrames[0], 0u);
        // Each request makes a key frame of one of the frames encoded after it; a frame or two may
        // already have been on their way.
        for (const std::size_t after : requested) {
            EXPECT_TRUE(std::any_of(keyFrames.begin(), keyFrames.end(),
                                    [&](std::size_t key) { return key >= after && key <= after + 6; }))
                << "no key frame soon after frame " << after;
        }

        testing::H264TestDecoder decoder;
        std::size_t decoded = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            for (const auto& picture :
                 decoder.decode(testing::toAnnexB(asEncoded(frames[i])), i + 1 == frames.size())) {
                EXPECT_GT(testing::lumaPsnr(picture.luma, source), 30.0) << "picture " << decoded;
                ++decoded;
            }
        }
        EXPECT_EQ(decoded, frames.size());
        EXPECT_EQ(probe.statuses().back().state, ScreenStreamStatus::State::stopped);
    }
    XCloseDisplay(display);
}

}  // namespace
}  // namespace ravu
