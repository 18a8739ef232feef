#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "companion/screen/ScreenStreamer.h"
#include "companion/screen/StreamerProbe.h"
#include "platform/capture/X11ScreenCapture.h"
#include "platform/video/H264TestDecoder.h"
#include "testing/LogCapture.h"
#include "testing/platform/capture/SyntheticScreenCapture.h"

namespace ravu {
namespace {

using namespace std::chrono_literals;
using platform::CaptureSettings;
using platform::PlatformError;
using State = ScreenStreamStatus::State;

const Rect kWide{0, 0, 3840, 2160};
const Rect kLaptop{3840, 0, 1512, 982};
const Rect kSmall{0, 0, 1600, 1000};

ScreenStreamConfig config(std::int64_t maxWidth = 1280, std::int64_t fps = 30, double zoom = 1.0,
                          std::int64_t displayIndex = 0) {
    return {maxWidth, fps, zoom, displayIndex};
}

ScreenStreamStatus streaming(std::int64_t count, std::int64_t index) { return {State::streaming, count, index, {}}; }

class Streamer : public ::testing::Test {
protected:
    Streamer() { m_capture.setDisplays({kSmall}); }

    // A real libx264 encoder; the settings it was made with are kept.
    ScreenStreamer::EncoderFactory recordingFactory() {
        return [this](const platform::H264EncoderSettings& settings)
                   -> platform::Result<std::unique_ptr<platform::H264Encoder>> {
            std::lock_guard lock(m_encoderMutex);
            m_encoderSettings.push_back(settings);
            if (m_encoderFailure) return *m_encoderFailure;
            return platform::createH264Encoder(settings, {"/nonexistent"});
        };
    }

    ScreenStreamer& streamer() {
        if (!m_streamer) {
            m_streamer = std::make_unique<ScreenStreamer>(
                m_probe.onFrame(), m_probe.onStatus(), m_capture, recordingFactory(), [this] { return m_now.load(); },
                m_stillRepeat);
        }
        return *m_streamer;
    }

    // Delivers one picture and waits for the frame it becomes.
    ScreenVideoFrame nextFrame() {
        const std::size_t count = m_probe.frames().size();
        m_timestamp += 33'333us;
        EXPECT_TRUE(m_capture.deliverPicture(m_timestamp));
        const auto frames = m_probe.waitForFrames(count + 1);
        EXPECT_EQ(frames.size(), count + 1) << "no frame came";
        return frames.empty() ? ScreenVideoFrame{} : frames.back();
    }

    // A picture that must not become a frame; checked once the streamer's work has settled.
    void deliverIgnoredPicture() {
        const std::size_t count = m_probe.frames().size();
        m_timestamp += 33'333us;
        m_capture.deliverPicture(m_timestamp);
        testing::stopAndWait(streamer(), false);
        EXPECT_EQ(m_probe.frames().size(), count);
    }

    std::vector<platform::H264EncoderSettings> encoderSettings() {
        std::lock_guard lock(m_encoderMutex);
        return m_encoderSettings;
    }

    platform::SyntheticScreenCapture m_capture;
    testing::StreamerProbe m_probe;
    std::atomic<double> m_now{100.0};
    std::chrono::microseconds m_timestamp{0};
    std::mutex m_encoderMutex;
    std::vector<platform::H264EncoderSettings> m_encoderSettings;
    std::optional<PlatformError> m_encoderFailure;
    // Long enough that no repeat comes between the pictures a test delivers.
    std::chrono::milliseconds m_stillRepeat = std::chrono::hours(1);
    std::unique_ptr<ScreenStreamer> m_streamer;
};

TEST_F(Streamer, StartsOnTheChosenDisplayAtTheEncodedSize) {
    struct Case {
        std::int64_t displayIndex;
        std::int64_t fps;
        std::int64_t usedIndex;
        CaptureSettings capture;
        std::int64_t keyFrameInterval;
    };
    const Case cases[] = {
        {0, 30, 0, {kWide, 1280, 720, 30, {0, 0, 3840, 2160}, true, 3}, 60},
        {-3, 5, 0, {kWide, 1280, 720, 10, {0, 0, 3840, 2160}, true, 3}, 10},
        {1, 120, 1, {kLaptop, 1280, 830, 60, {0, 0, 1512, 982}, true, 3}, 240},
        {99, 30, 1, {kLaptop, 1280, 830, 30, {0, 0, 1512, 982}, true, 3}, 60},
    };
    for (const Case& c : cases) {
        platform::SyntheticScreenCapture capture;
        capture.setDisplays({kWide, kLaptop});
        testing::StreamerProbe probe;
        std::vector<platform::H264EncoderSettings> told;
        ScreenStreamer streamer(probe.onFrame(), probe.onStatus(), capture,
                                [&](const platform::H264EncoderSettings& settings) {
                                    told.push_back(settings);
                                    return platform::createH264Encoder(settings, {"/nonexistent"});
                                });
        testing::startAndWait(streamer, config(1280, c.fps, 1.0, c.displayIndex));
        EXPECT_EQ(probe.statuses(), std::vector{streaming(2, c.usedIndex)}) << "display " << c.displayIndex;
        EXPECT_EQ(capture.startedCaptures(), std::vector{c.capture}) << "display " << c.displayIndex;
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].expectedFrameRate, c.fps);
        EXPECT_EQ(told[0].maxKeyFrameInterval, c.keyFrameInterval);
    }
}

// libx264 under another encoder's name, standing in for the VA-API encoder this machine may lack.
class RenamedEncoder final : public platform::H264Encoder {
public:
    RenamedEncoder(std::unique_ptr<platform::H264Encoder> inner, std::string name)
        : m_inner(std::move(inner)), m_name(std::move(name)) {}

    std::string_view name() const override { return m_name; }
    void encode(const platform::TimedPicture& picture, bool forceKeyFrame, OutputHandler handler) override {
        m_inner->encode(picture, forceKeyFrame, std::move(handler));
    }
    void invalidate() override { m_inner->invalidate(); }

private:
    std::unique_ptr<platform::H264Encoder> m_inner;
    std::string m_name;
};

TEST_F(Streamer, TheStartLogSaysWhetherTheStreamIsCodedInHardwareOrSoftware) {
    struct Case {
        std::optional<std::string> renamedTo;  // none: the encoder this machine makes
        const char* logged;
    };
    const Case cases[] = {
        {std::nullopt, "Started software H.264 screen stream 1280x800 @ 30fps (zoom 1.000000x)"},
        {platform::kVaapiEncoderName, "Started hardware H.264 screen stream 1280x800 @ 30fps (zoom 1.000000x)"},
    };
    for (const Case& c : cases) {
        testing::StreamerProbe probe;
        ScreenStreamer streamer(probe.onFrame(), probe.onStatus(), m_capture,
                                [&](const platform::H264EncoderSettings& settings)
                                    -> platform::Result<std::unique_ptr<platform::H264Encoder>> {
                                    auto made = platform::createH264Encoder(settings, {"/nonexistent"});
                                    if (!made || !c.renamedTo) return made;
                                    return std::unique_ptr<platform::H264Encoder>(
                                        std::make_unique<RenamedEncoder>(std::move(made.value()), *c.renamedTo));
                                });
        const test::LogCapture log("com.ravu.companion.ScreenStream");
        testing::startAndWait(streamer, config(1280));
        EXPECT_TRUE(log.contains(c.logged)) << c.logged;
    }
}

TEST_F(Streamer, FramesCountFromOneAndKeyFramesComeFirstAndOnRequest) {
    testing::startAndWait(streamer(), config(1280));
    std::vector<ScreenVideoFrame> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(nextFrame());
    streamer().requestKeyFrame();
    frames.push_back(nextFrame());
    frames.push_back(nextFrame());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const bool key = i == 0 || i == 4;
        EXPECT_EQ(frames[i].sequence, i + 1);
        EXPECT_EQ(frames[i].isKeyFrame, key) << "frame " << i;
        EXPECT_EQ(frames[i].sps.has_value(), key) << "frame " << i;
        EXPECT_EQ(frames[i].pps.has_value(), key) << "frame " << i;
        EXPECT_EQ(frames[i].width, 1280);
        EXPECT_EQ(frames[i].height, 800);
        EXPECT_FALSE(frames[i].avccData.empty());
    }
}

// No picture comes while the screen is still: the last one goes out again once per interval, as
// frames of their own in the sequence, and pictures that come again go out as they come.
TEST_F(Streamer, AStillScreenRepeatsItsLastPictureAtALowRate) {
    m_stillRepeat = 150ms;
    testing::startAndWait(streamer(), config(1280));
    const auto before = std::chrono::steady_clock::now();
    nextFrame();
    const auto frames = m_probe.waitForFrames(3);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 2 * m_stillRepeat) << "two repeats, an interval apart";
    EXPECT_EQ(frames[1].sequence, 2u);
    EXPECT_EQ(frames[2].sequence, 3u);
    EXPECT_FALSE(frames[2].isKeyFrame);
    EXPECT_EQ(frames[2].width, 1280);
    // A key frame asked for meanwhile is the next repeat.
    streamer().requestKeyFrame();
    const auto asked = m_probe.waitForFrames(4);
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_TRUE(asked[3].isKeyFrame);
    EXPECT_TRUE(asked[3].sps.has_value());

    // The screen moves again: each picture becomes a frame.
    for (int i = 0; i < 3; ++i) {
        m_timestamp += 33'333us;
        ASSERT_TRUE(m_capture.deliverPicture(m_timestamp));
    }
    EXPECT_GE(m_probe.waitForFrames(asked.size() + 3).size(), asked.size() + 3);
}

// Whether the encoder gives its parameter sets in its stream header or beside each IDR slice,
// every key frame that leaves the streamer (the first, a requested one, one after a zoom change)
// carries them and decodes on its own.
TEST_F(Streamer, EveryKeyFrameCarriesItsParameterSetsInEitherHeaderMode) {
    m_capture.setPointer(Point{800, 500});
    for (const bool inHeader : {true, false}) {
        SCOPED_TRACE(inHeader ? "parameter sets in the stream header" : "parameter sets in band");
        testing::StreamerProbe probe;
        ScreenStreamer streamer(
            probe.onFrame(), probe.onStatus(), m_capture,
            [inHeader](const platform::H264EncoderSettings& settings) {
                return platform::createH264Encoder(settings, {"/nonexistent", inHeader});
            },
            [this] { return m_now.load(); }, m_stillRepeat);  // the still picture is never repeated
        const auto deliver = [&](std::size_t framesBefore) {
            m_timestamp += 33'333us;
            EXPECT_TRUE(m_capture.deliverPicture(m_timestamp));
            EXPECT_EQ(probe.waitForFrames(framesBefore + 1).size(), framesBefore + 1);
        };
        testing::startAndWait(streamer, config(1280));
        for (std::size_t i = 0; i < 3; ++i) deliver(i);
        streamer.requestKeyFrame();
        deliver(3);
        EXPECT_EQ(testing::updateAndWait(streamer, config(1280, 30, 2.0)), std::nullopt);
        deliver(4);
        const auto frames = probe.frames();
        ASSERT_EQ(frames.size(), 5u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const bool key = i == 0 || i == 3 || i == 4;
            EXPECT_EQ(frames[i].isKeyFrame, key) << "frame " << i;
            if (!key) continue;
            ASSERT_TRUE(frames[i].sps && frames[i].pps) << "frame " << i;
            testing::H264TestDecoder fresh;
            const auto pictures = fresh.decode(
                testing::toAnnexB({frames[i].isKeyFrame, frames[i].sps, frames[i].pps, frames[i].avccData}), true);
            ASSERT_EQ(pictures.size(), 1u) << "frame " << i;
            EXPECT_EQ(pictures[0].width, 1280);
            EXPECT_EQ(pictures[0].height, 800);
        }
        testing::stopAndWait(streamer, false);
    }
}

TEST_F(Streamer, AZoomChangeAppliesInPlaceAndKeepsTheSequenceGoing) {
    m_capture.setPointer(Point{1000, 600});
    testing::startAndWait(streamer(), config(1280, 30, 1.0));
    nextFrame();
    nextFrame();
    EXPECT_EQ(testing::updateAndWait(streamer(), config(1280, 30, 2.0)), std::nullopt);
    EXPECT_EQ(m_capture.startedCaptures().size(), 1u);
    ASSERT_EQ(m_capture.updates().size(), 1u);
    EXPECT_EQ(m_capture.updates()[0].sourceRect, (Rect{600, 350, 800, 500}));
    const ScreenVideoFrame frame = nextFrame();
    EXPECT_EQ(frame.sequence, 3u);
    EXPECT_TRUE(frame.isKeyFrame);
    EXPECT_EQ(frame.width, 1280);
    EXPECT_EQ(m_probe.statuses(), std::vector{streaming(1, 0)});
}

TEST_F(Streamer, OtherChangesRestartWithANewSequence) {
    m_capture.setDisplays({kSmall, kLaptop});
    const ScreenStreamConfig changes[] = {config(1280, 60), config(1920, 30), config(1280, 30, 1.0, 1)};
    for (const ScreenStreamConfig& changed : changes) {
        testing::startAndWait(streamer(), config(1280, 30));
        nextFrame();
        nextFrame();
        EXPECT_EQ(testing::updateAndWait(streamer(), changed), std::nullopt);
        const ScreenVideoFrame frame = nextFrame();
        EXPECT_EQ(frame.sequence, 1u);
        EXPECT_TRUE(frame.isKeyFrame);
        EXPECT_EQ(m_capture.updates().size(), 0u);
        EXPECT_EQ(m_capture.liveCaptures(), 1);
    }
    EXPECT_EQ(m_capture.startedCaptures().size(), 6u);
    EXPECT_EQ(m_capture.mostLiveCaptures(), 1);
    EXPECT_EQ(m_capture.startedCaptures()[3].width, 1600);  // the 1920 limit on a 1600-wide display
    EXPECT_EQ(m_capture.startedCaptures()[5].display, kLaptop);
}

TEST_F(Streamer, ARefusedInPlaceChangeIsReportedButStillRecorded) {
    testing::startAndWait(streamer(), config(1280, 30, 1.0));
    nextFrame();
    m_capture.failUpdates(PlatformError{5, "refused"});
    const auto error = testing::updateAndWait(streamer(), config(1280, 30, 3.0));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, "refused");
    EXPECT_TRUE(nextFrame().isKeyFrame);
    // Still in place: the zoom of 3 counts as the configuration in force.
    m_capture.failUpdates(std::nullopt);
    EXPECT_EQ(testing::updateAndWait(streamer(), config(1280, 30, 3.0)), std::nullopt);
    EXPECT_EQ(m_capture.startedCaptures().size(), 1u);
}

TEST_F(Streamer, FailedStartsReportWhyWithTheirTexts) {
    struct Case {
        const char* name;
        std::function<void(platform::SyntheticScreenCapture&, std::optional<PlatformError>&)> arrange;
        ScreenStreamStatus expected;
    };
    const Case cases[] = {
        {"no access",
         [](auto& capture, auto&) { capture.setCaptureAccess(false); },
         {State::permissionRequired, 1, 0,
          "Allow screen sharing for Ravu Companion on your computer to view your desktop."}},
        {"no display",
         [](auto& capture, auto&) { capture.setDisplays({}); },
         {State::failed, 0, 0, "No active displays found."}},
        {"display list",
         [](auto& capture, auto&) {
             capture.failDisplays(PlatformError{6, "no list"});
         },
         {State::failed, 1, 0, "no list"}},
        {"capture",
         [](auto& capture, auto&) {
             capture.failStarts(PlatformError{7, "no capture"});
         },
         {State::failed, 1, 0, "no capture"}},
        {"encoder",
         [](auto&, auto& encoderFailure) {
             encoderFailure = PlatformError{-22, "x264 says no"};
         },
         {State::failed, 1, 0, "Could not create H.264 encoder"}},
    };
    for (const Case& c : cases) {
        platform::SyntheticScreenCapture capture;
        std::optional<PlatformError> encoderFailure;
        c.arrange(capture, encoderFailure);
        testing::StreamerProbe probe;
        ScreenStreamer streamer(probe.onFrame(), probe.onStatus(), capture,
                                [&](const platform::H264EncoderSettings& settings)
                                    -> platform::Result<std::unique_ptr<platform::H264Encoder>> {
                                    if (encoderFailure) return *encoderFailure;
                                    return platform::createH264Encoder(settings, {"/nonexistent"});
                                });
        testing::startAndWait(streamer, config());
        EXPECT_EQ(probe.statuses(), std::vector{c.expected}) << c.name;
        EXPECT_EQ(capture.liveCaptures(), 0) << c.name;
    }
}

// A client may ask for the screen many times a second while no X server answers: the log says so
// once, each client is told every time.
TEST_F(Streamer, AnUnreachableDisplayIsLoggedOnceAcrossStarts) {
    platform::X11ScreenCapture capture([] { return std::vector<Rect>{kSmall}; }, ":65000");
    const test::LogCapture log("com.ravu.companion.ScreenStream");
    for (int start = 0; start < 3; ++start) {
        testing::StreamerProbe probe;
        ScreenStreamer streamer(probe.onFrame(), probe.onStatus(), capture, recordingFactory());
        testing::startAndWait(streamer, config());
        EXPECT_EQ(probe.statuses(),
                  (std::vector<ScreenStreamStatus>{{State::failed, 1, 0, "Cannot open the X display."}}));
    }
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Could not list the displays: Cannot open the X display."});
}

TEST_F(Streamer, AStartWithoutAccessLeavesARunningStreamAlone) {
    testing::startAndWait(streamer(), config());
    nextFrame();
    m_capture.setCaptureAccess(false);
    testing::startAndWait(streamer(), config(1920));
    const auto statuses = m_probe.statuses();
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[1].state, State::permissionRequired);
    EXPECT_EQ(m_capture.liveCaptures(), 1);
    EXPECT_EQ(nextFrame().sequence, 2u);
}

TEST_F(Streamer, StopEndsTheCaptureAndSaysSoOnlyWhenAsked) {
    testing::startAndWait(streamer(), config());
    nextFrame();
    testing::stopAndWait(streamer(), false);
    EXPECT_EQ(m_capture.liveCaptures(), 0);
    EXPECT_EQ(m_probe.statuses(), std::vector{streaming(1, 0)});
    testing::startAndWait(streamer(), config());
    EXPECT_EQ(nextFrame().sequence, 1u);
    testing::stopAndWait(streamer(), true);
    EXPECT_EQ(m_probe.statuses().back(), (ScreenStreamStatus{State::stopped, 1, 0, {}}));
    EXPECT_FALSE(m_capture.deliverPicture(10s));
    EXPECT_EQ(m_capture.mostLiveCaptures(), 1);
}

TEST_F(Streamer, ACaptureEndedByTheSystemFailsOnceAndAnUpdateRestartsIt) {
    testing::startAndWait(streamer(), config());
    nextFrame();
    m_capture.stopFromSystem(PlatformError{19, "display gone"});
    EXPECT_EQ(m_probe.statuses().back(), (ScreenStreamStatus{State::failed, 1, 0, "display gone"}));
    deliverIgnoredPicture();
    EXPECT_EQ(testing::updateAndWait(streamer(), config()), std::nullopt);
    EXPECT_EQ(m_capture.startedCaptures().size(), 2u);
    EXPECT_EQ(m_probe.statuses().back(), streaming(1, 0));
    EXPECT_EQ(nextFrame().sequence, 1u);
    EXPECT_EQ(m_capture.mostLiveCaptures(), 1);
}

TEST_F(Streamer, AStopDuringAStartEndsWhatTheStartBringsUp) {
    m_capture.holdStarts();
    streamer().start(config());
    ASSERT_TRUE(m_capture.waitForHeldStart());
    std::promise<void> stopped;
    streamer().stopInternal(true, [&] { stopped.set_value(); });
    m_capture.releaseStarts();
    stopped.get_future().wait();
    EXPECT_EQ(m_probe.statuses(), (std::vector<ScreenStreamStatus>{{State::stopped, 1, 0, {}}}));
    EXPECT_EQ(m_capture.liveCaptures(), 0);
    EXPECT_EQ(m_capture.mostLiveCaptures(), 1);
    // A later start is not taken for overtaken.
    testing::startAndWait(streamer(), config());
    EXPECT_EQ(m_probe.statuses().back(), streaming(1, 0));
    EXPECT_EQ(nextFrame().sequence, 1u);
}

TEST_F(Streamer, TheCropFollowsThePointerAtMostEvery55MsAndInStepsOfFourPoints) {
    m_capture.setPointer(Point{800, 500});
    testing::startAndWait(streamer(), config(1280, 30, 2.0));
    ASSERT_EQ(m_capture.startedCaptures().at(0).sourceRect, (Rect{400, 250, 800, 500}));

    const auto move = [&](double x, double y, double seconds) {
        m_capture.setPointer(Point{x, y});
        m_now = m_now.load() + seconds;
        nextFrame();
    };
    move(1000, 500, 0);  // first recomputation: the clock is far past 0
    auto updates = m_capture.waitForUpdates(1);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].sourceRect, (Rect{470, 250, 800, 500}));  // 0.65 x 800 + 0.35 x 1000 = 870

    move(1600, 500, 0.030);  // too soon: not even recomputed
    move(1600, 500, 0.030);  // 60 ms after the last: 0.65 x 870 + 0.35 x 1600 = 1125.5
    updates = m_capture.waitForUpdates(2);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1].sourceRect, (Rect{726, 250, 800, 500}));

    move(1130, 505, 0.060);  // smoothed 1127.1 x 501.75: origin 727 x 252, too close to 726 x 250
    move(1127, 530, 0.060);  // smoothed 1127.05 x 511.6: origin 727 x 262, far enough down
    updates = m_capture.waitForUpdates(3);
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[2].sourceRect, (Rect{727, 262, 800, 500}));
    EXPECT_EQ(m_capture.startedCaptures().size(), 1u);
}

}  // namespace
}  // namespace ravu
