/*
 * Runs real pictures through the H.264 encoder and checks the frames that come back through a
 * FrameCollector. Most tests open libx264, feed it generated moving pictures whose content depends
 * on their index, and wait for the output. They then look at the unit types, the positions of the
 * key frames, or the pictures that a separate decoder recovers, which are compared with the same
 * generated sources. The remaining tests cover the choice of encoder, extreme settings, refused
 * sizes and dropped pictures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>

#include "platform/video/FrameCollector.h"
#include "platform/video/H264Encoder.h"
#include "platform/video/H264TestDecoder.h"
#include "platform/video/VideoTestPictures.h"

namespace ravu::platform {
namespace {

using namespace std::chrono_literals;
using testing::FrameCollector;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

H264EncoderSettings settingsFor(std::int64_t fps, std::int64_t keyFrameInterval) {
    H264EncoderSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.expectedFrameRate = fps;
    settings.maxKeyFrameInterval = keyFrameInterval;
    return settings;
}

std::unique_ptr<H264Encoder> openEncoder(const H264EncoderSettings& settings, bool parameterSetsInHeader = true) {
    // The render node folder does not exist, which rules out a hardware encoder and makes the
    // results the same on every machine.
    auto encoder = createH264Encoder(settings, {"/nonexistent", parameterSetsInHeader});
    EXPECT_TRUE(encoder) << (encoder ? "" : encoder.error().description);
    // Callers must check for null: the failed expectation above does not end the test.
    return encoder ? std::move(encoder.value()) : nullptr;
}

// Encodes `count` moving pictures 1/30 s apart, forcing key frames at the given indices.
std::vector<EncodedVideoFrame> encodeSequence(H264Encoder& encoder, int count, std::vector<int> forced = {},
                                              std::chrono::microseconds spacing = 33'333us) {
    // The handlers hold a pointer to this collector, so it has to outlive the frames it waits for.
    FrameCollector collector;
    for (int i = 0; i < count; ++i) {
        const bool force = std::find(forced.begin(), forced.end(), i) != forced.end();
        // Timestamps are multiples of the spacing: at the default, picture 3 starts at 99'999 µs.
        encoder.encode({testing::movingPicture(kWidth, kHeight, i), spacing * i, spacing}, force, collector.handler());
    }
    auto frames = collector.waitFor(static_cast<std::size_t>(count));
    EXPECT_EQ(frames.size(), static_cast<std::size_t>(count));
    return frames;
}

std::vector<int> keyFrameIndices(const std::vector<EncodedVideoFrame>& frames) {
    std::vector<int> indices;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].isKeyFrame) indices.push_back(static_cast<int>(i));
    }
    return indices;
}

TEST(H264Encoder, FallsBackToLibx264WithoutAWorkingRenderNode) {
    const auto directory = std::filesystem::temp_directory_path() / "ravu-fake-dri";
    std::filesystem::create_directories(directory);
    // An ordinary file under a render node's name is found but cannot work as a device, which
    // forces the fallback.
    std::ofstream(directory / "renderD128") << "not a device";
    auto encoder = createH264Encoder(settingsFor(30, 60), {directory});
    // Cleaning up before the assertions means that a failure leaves no folder behind.
    std::filesystem::remove_all(directory);
    ASSERT_TRUE(encoder);
    EXPECT_EQ(encoder.value()->name(), "libx264");
}

// libx264 puts the parameter sets in its stream header when asked to, else beside each IDR slice:
// both ways they travel beside the key frame and never inside its data.
constexpr bool kHeaderModes[] = {true, false};

TEST(H264Encoder, FramesAreAvccWithParameterSetsOnlyBesideKeyFrames) {
    for (const bool inHeader : kHeaderModes) {
        SCOPED_TRACE(inHeader ? "parameter sets in the stream header" : "parameter sets in band");
        auto encoder = openEncoder(settingsFor(30, 60), inHeader);
        ASSERT_TRUE(encoder);
        const auto frames = encodeSequence(*encoder, 6);
        ASSERT_EQ(frames.size(), 6u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto& frame = frames[i];
            ASSERT_TRUE(testing::avccUnits(frame.avccData)) << "frame " << i;
            const auto types = testing::nalTypes(frame);
            // Types 7 and 8 are SPS and PPS. Inside the data they would repeat what already
            // travels beside the frame.
            EXPECT_EQ(std::count(types.begin(), types.end(), 7), 0) << "SPS inside frame " << i;
            EXPECT_EQ(std::count(types.begin(), types.end(), 8), 0) << "PPS inside frame " << i;
            // One slice per frame: an IDR slice on key frames, a non-IDR slice otherwise.
            const int sliceType = frame.isKeyFrame ? 5 : 1;
            EXPECT_EQ(std::count(types.begin(), types.end(), sliceType), 1) << "frame " << i;
            EXPECT_EQ(frame.sps.has_value(), frame.isKeyFrame);
            EXPECT_EQ(frame.pps.has_value(), frame.isKeyFrame);
        }
        // Six pictures stay far below the interval of 60, so only the first is a key frame.
        EXPECT_EQ(keyFrameIndices(frames), std::vector<int>{0});
        EXPECT_EQ((*frames[0].sps)[0] & 0x1F, 7);
        EXPECT_EQ((*frames[0].pps)[0] & 0x1F, 8);
    }
}

TEST(H264Encoder, RequestedKeyFramesAreIdrFramesThatDecodeOnTheirOwn) {
    for (const bool inHeader : kHeaderModes) {
        SCOPED_TRACE(inHeader ? "parameter sets in the stream header" : "parameter sets in band");
        // With an interval of 600, key frames in these 12 pictures can only be the first one and
        // the requested ones.
        auto encoder = openEncoder(settingsFor(30, 600), inHeader);
        ASSERT_TRUE(encoder);
        const auto frames = encodeSequence(*encoder, 12, {5, 9});
        EXPECT_EQ(keyFrameIndices(frames), (std::vector<int>{0, 5, 9}));
        for (const int index : {0, 5, 9}) {
            const auto types = testing::nalTypes(frames[index]);
            EXPECT_EQ(std::count(types.begin(), types.end(), 7) + std::count(types.begin(), types.end(), 8), 0);
            // A new decoder has no earlier pictures or parameter sets, so the frame decodes only
            // if it brings everything it needs.
            testing::H264TestDecoder fresh;
            const auto pictures = fresh.decode(testing::toAnnexB(frames[index]), true);
            ASSERT_EQ(pictures.size(), 1u) << "key frame " << index;
            EXPECT_EQ(pictures[0].width, kWidth);
            EXPECT_EQ(pictures[0].height, kHeight);
            // 30 dB allows a mean squared error of about 65 per pixel, enough for coding loss but
            // not for a different picture.
            EXPECT_GT(testing::lumaPsnr(pictures[0].luma,
                                        testing::packedLuma(*testing::movingPicture(kWidth, kHeight, index))),
                      30.0);
        }
    }
}

TEST(H264Encoder, WholeStreamDecodesCloseToTheSource) {
    auto encoder = openEncoder(settingsFor(30, 60));
    ASSERT_TRUE(encoder);
    const auto frames = encodeSequence(*encoder, 10);
    testing::H264TestDecoder decoder;
    std::vector<testing::DecodedPicture> pictures;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Flushing belongs to the last frame only, because a drained decoder accepts no more
        // input.
        auto out = decoder.decode(testing::toAnnexB(frames[i]), i + 1 == frames.size());
        pictures.insert(pictures.end(), out.begin(), out.end());
    }
    // The counts must match before pictures and sources can be paired by index.
    ASSERT_EQ(pictures.size(), frames.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto source = testing::packedLuma(*testing::movingPicture(kWidth, kHeight, static_cast<int>(i)));
        EXPECT_GT(testing::lumaPsnr(pictures[i].luma, source), 30.0) << "frame " << i;
    }
}

TEST(H264Encoder, KeyFrameIntervalHoldsInFramesAndInTime) {
    struct Case {
        const char* name;
        std::int64_t interval;
        std::chrono::microseconds spacing;
        std::vector<int> expected;
    };
    // The second case never reaches 100 frames, so time decides: pictures come at 0, 0.7, 1.4 and
    // 2.1 s, and picture 3 is the first at least 2 s after the last key frame. The same step leads
    // to 6 and 9.
    const Case cases[] = {
        {"every 4 frames", 4, 33'333us, {0, 4, 8}},
        {"2 s at 0.7 s a frame", 100, 700'000us, {0, 3, 6, 9}},
    };
    for (const Case& c : cases) {
        auto encoder = openEncoder(settingsFor(30, c.interval));
        ASSERT_TRUE(encoder);
        EXPECT_EQ(keyFrameIndices(encodeSequence(*encoder, 11, {}, c.spacing)), c.expected) << c.name;
    }
}

TEST(H264Encoder, AbsurdFrameRatesStillOpen) {
    // The last two rates and the interval exceed an int, the type libavcodec uses for them, so
    // they must be brought into range before the encoder is opened.
    for (const std::int64_t fps : {std::int64_t{1}, std::int64_t{120}, std::int64_t{INT_MAX} + 5, INT64_MAX}) {
        auto encoder = openEncoder(settingsFor(fps, INT64_MAX));
        ASSERT_TRUE(encoder) << fps;
        EXPECT_EQ(encodeSequence(*encoder, 2).size(), 2u) << fps;
    }
}

TEST(H264Encoder, RefusesSizesItCannotCode) {
    for (const auto& [width, height] : {std::pair{0, 360}, std::pair{640, -2}}) {
        H264EncoderSettings settings = settingsFor(30, 60);
        settings.width = width;
        settings.height = height;
        const auto encoder = createH264Encoder(settings, {"/nonexistent"});
        ASSERT_FALSE(encoder) << width << "x" << height;
        // Failures carry a negative code, as libavcodec's own errors do.
        EXPECT_LT(encoder.error().code, 0);
        EXPECT_FALSE(encoder.error().description.empty());
    }
}

TEST(H264Encoder, PicturesOfAnotherSizeAndPicturesAfterInvalidateAreDropped) {
    auto encoder = openEncoder(settingsFor(30, 60));
    ASSERT_TRUE(encoder);
    FrameCollector collector;
    // This picture is 320x180 for a 640x360 encoder and must vanish without a report, so the one
    // frame that arrives belongs to the next picture.
    encoder->encode({testing::movingPicture(320, 180, 0), 0us, 33'333us}, true, collector.handler());
    encoder->encode({testing::movingPicture(kWidth, kHeight, 1), 33'333us, 33'333us}, true, collector.handler());
    const auto frames = collector.waitFor(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].isKeyFrame);
    encoder->invalidate();
    encoder->encode({testing::movingPicture(kWidth, kHeight, 2), 66'666us, 33'333us}, true, collector.handler());
    // Invalidating a second time must do no harm.
    encoder->invalidate();
    // One frame is already there, so this returns at once; waiting for a second would take the
    // collector's full 20 seconds.
    EXPECT_EQ(collector.waitFor(1).size(), 1u);
}

}  // namespace
}  // namespace ravu::platform
