#include <gtest/gtest.h>

#include <map>

#include "ScreenRelayProbes.h"
#include "companion/server/ScreenRelay.h"
#include "testing/companion/server/ServerTestFixture.h"

namespace ravu {
namespace {

using namespace std::chrono_literals;
using State = ScreenStreamStatus::State;
using testing::HeldChannel;
using testing::StreamerTap;

const Rect kDisplay{0, 0, 1280, 720};
constexpr ScreenStreamConfig kConfig{1280, 30, 1.0, 0};
// Sealed, a key frame this much larger no longer fits one control frame.
constexpr std::size_t kOversizePadding = 3'300'000;

// One relay driven by pictures the test delivers one at a time (through real libx264 and real
// sealing) and sending to channels whose writes finish when the test says so.
class ScreenRelayTest : public ::testing::Test {
protected:
    ScreenRelayTest() { capture.setDisplays({kDisplay}); }

    std::shared_ptr<HeldChannel> open(const Uuid& session) {
        return channels[session] = std::make_shared<HeldChannel>();
    }
    // The tap of the streamer made last.
    StreamerTap& tap() { return *taps.back(); }

    // Subscribes `session` and waits until the relay has the first status of a new streamer.
    void watch(const Uuid& session, const ScreenStreamConfig& config = kConfig) {
        const std::size_t made = taps.size();
        relay.startOrUpdate(config, session);
        ASSERT_EQ(taps.size(), made + 1);
        tap().waitForStatus(1);
        ASSERT_TRUE(capture.liveCaptures() == 1 || spinLiveCapturesToOne());
    }
    bool spinLiveCapturesToOne() {
        return testing::spinUntil([&] { return capture.liveCaptures() == 1; });
    }
    // One picture in, and its frame as the streamer emitted it, once the relay has taken it.
    ScreenVideoFrame nextFrame() {
        const std::size_t count = tap().frameCount();
        m_timestamp += 33'333us;
        EXPECT_TRUE(capture.deliverPicture(m_timestamp));
        return tap().waitForFrame(count + 1);
    }

    std::vector<ScreenVideoFrame> framesSentTo(const HeldChannel& channel) const {
        std::vector<ScreenVideoFrame> frames;
        for (const auto& message : channel.messages(cipher)) {
            if (const auto* frame = std::get_if<msg::ScreenFrame>(&message)) frames.push_back(frame->payload);
        }
        return frames;
    }
    static std::vector<std::uint64_t> sequences(const std::vector<ScreenVideoFrame>& frames) {
        std::vector<std::uint64_t> numbers;
        for (const auto& frame : frames) numbers.push_back(frame.sequence);
        return numbers;
    }
    std::vector<ScreenStreamStatus> statusesSentTo(const HeldChannel& channel) const {
        std::vector<ScreenStreamStatus> statuses;
        for (const auto& message : channel.messages(cipher)) {
            if (const auto* status = std::get_if<msg::ScreenStatus>(&message)) statuses.push_back(status->payload);
        }
        return statuses;
    }

    testing::TemporaryFolder folder;
    PreferencesStore preferences{folder / "defaults.json"};
    RavuTelemetry telemetry{preferences, RavuTelemetry::Options{{folder / "telemetry"}, HostFacts{}}};
    platform::SyntheticScreenCapture capture;
    std::atomic<std::size_t> keyFramePadding{0};
    const RavuCipher cipher{RavuCipher::generateSecret()};
    std::map<Uuid, std::shared_ptr<HeldChannel>> channels;
    std::vector<std::unique_ptr<StreamerTap>> taps;  // one per streamer made, oldest first
    ScreenRelay relay{
        {[this](ScreenStreamer::FrameCallback onFrame, ScreenStreamer::StatusCallback onStatus) {
             auto& tapped = *taps.emplace_back(std::make_unique<StreamerTap>(std::move(onFrame), std::move(onStatus)));
             return std::make_unique<ScreenStreamer>(
                 tapped.onFrame(), tapped.onStatus(), capture,
                 [this](const platform::H264EncoderSettings& settings)
                     -> platform::Result<std::unique_ptr<platform::H264Encoder>> {
                     auto encoder = testing::softwareEncoders()(settings);
                     if (!encoder) return encoder.error();
                     return std::unique_ptr<platform::H264Encoder>(
                         std::make_unique<testing::PaddedEncoder>(std::move(encoder.value()), keyFramePadding));
                 },
                 ScreenStreamer::steadyClock(), testing::kNoStillRepeats);
         },
         [this](const Uuid& session) -> std::shared_ptr<RavuTransportChannel> {
             const auto found = channels.find(session);
             return found == channels.end() ? nullptr : found->second;
         },
         [this](const RavuControlMessage& message) { return RavuFrameCodec::encode(message, cipher); }, telemetry}};

private:
    std::chrono::microseconds m_timestamp{0};
};

TEST_F(ScreenRelayTest, TwoFramesInFlightHoldBackEveryFurtherFrameKeyFramesIncluded) {
    const Uuid session = Uuid::random();
    auto channel = open(session);
    watch(session);

    EXPECT_TRUE(nextFrame().isKeyFrame);
    nextFrame();
    EXPECT_EQ(relay.framesInFlight(), 2);
    EXPECT_FALSE(nextFrame().isKeyFrame);  // dropped: the streamer is asked for a key frame
    EXPECT_TRUE(nextFrame().isKeyFrame);   // dropped as well, and asked for again
    EXPECT_EQ(relay.framesInFlight(), 2);

    channel->completeSends(2);
    EXPECT_EQ(relay.framesInFlight(), 0);
    EXPECT_TRUE(nextFrame().isKeyFrame);
    EXPECT_FALSE(nextFrame().isKeyFrame);

    const auto sent = framesSentTo(*channel);
    EXPECT_EQ(sequences(sent), (std::vector<std::uint64_t>{1, 2, 5, 6}));
    EXPECT_TRUE(sent[2].isKeyFrame);
    EXPECT_EQ(relay.framesInFlight(), 2);
}

TEST_F(ScreenRelayTest, AfterADropFramesThatAreNoKeyFrameStayBackUntilAKeyFrameIsSent) {
    const Uuid session = Uuid::random();
    auto channel = open(session);
    watch(session);
    nextFrame();
    nextFrame();

    // Two frames on their way from the encoder, both made before anything was dropped.
    tap().hold();
    nextFrame();
    nextFrame();
    tap().release();  // the first finds two in flight; the second, though, is sent no more
    channel->completeSends(2);
    EXPECT_EQ(relay.framesInFlight(), 0);
    EXPECT_EQ(sequences(framesSentTo(*channel)), (std::vector<std::uint64_t>{1, 2}));

    EXPECT_TRUE(nextFrame().isKeyFrame);
    nextFrame();
    EXPECT_EQ(sequences(framesSentTo(*channel)), (std::vector<std::uint64_t>{1, 2, 5, 6}));
}

TEST_F(ScreenRelayTest, KeyFramesTooLargeToSendAreDroppedAskedForAgainAndReportedWhenTheyRepeat) {
    const Uuid session = Uuid::random();
    auto channel = open(session);
    watch(session);

    keyFramePadding = kOversizePadding;
    EXPECT_TRUE(nextFrame().isKeyFrame);
    EXPECT_EQ(statusesSentTo(*channel).size(), 1u) << "once is not reported";
    EXPECT_TRUE(nextFrame().isKeyFrame);  // the one asked for, too large again
    EXPECT_EQ(relay.framesInFlight(), 0);
    const auto statuses = statusesSentTo(*channel);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[1], (ScreenStreamStatus{State::failed, 1, 0, ScreenRelay::kOversizedFrameText}));

    keyFramePadding = 0;
    EXPECT_TRUE(nextFrame().isKeyFrame);
    nextFrame();
    const auto messages = channel->messages(cipher);
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(std::get<msg::ScreenStatus>(messages[2]).payload, (ScreenStreamStatus{State::streaming, 1, 0, {}}));
    EXPECT_EQ(std::get<msg::ScreenFrame>(messages[3]).payload.sequence, 3u);
    EXPECT_EQ(std::get<msg::ScreenFrame>(messages[4]).payload.sequence, 4u);

    const auto events = testing::recordedEvents(telemetry);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "mac_screen_stream_error");
    EXPECT_EQ(events[0].detail, ScreenRelay::kOversizedFrameText);
}

// What the streamer of an ended subscription still has on its way, frames and a status, reaches
// nobody: not its old subscriber, not the new one, also when that is the same session again.
TEST_F(ScreenRelayTest, NothingOfAnEndedSubscriptionIsSent) {
    const struct {
        const char* name;
        bool sameSession;
        std::function<void(const Uuid& next)> end;
    } cases[] = {
        {"stop", false, [&](const Uuid&) { relay.stop(); }},
        {"take-over", false, [&](const Uuid& next) { watch(next); }},
        {"stop, then the same session again", true,
         [&](const Uuid& next) {
             relay.stop();
             watch(next);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Uuid first = Uuid::random();
        const Uuid next = c.sameSession ? first : Uuid::random();
        auto firstChannel = open(first);
        auto nextChannel = c.sameSession ? firstChannel : open(next);
        watch(first);
        nextFrame();
        StreamerTap& oldTap = tap();
        oldTap.hold();
        nextFrame();
        capture.stopFromSystem({EIO, "The display went away."});
        oldTap.waitForStatus(2);

        c.end(next);
        const auto firstBefore = firstChannel->messages(cipher).size();
        const auto nextBefore = nextChannel->messages(cipher).size();
        oldTap.release();
        EXPECT_EQ(firstChannel->messages(cipher).size(), firstBefore);
        EXPECT_EQ(nextChannel->messages(cipher).size(), nextBefore);
        for (const auto& status : statusesSentTo(*nextChannel)) EXPECT_NE(status.state, State::failed);
        EXPECT_EQ(testing::recordedEvents(telemetry).size(), 0u);
        relay.stop();
        channels.clear();
    }
}

// Each subscription counts its own frames in flight: writes of an ended one that finish late make
// no room in the next.
TEST_F(ScreenRelayTest, LateWritesOfAnEndedSubscriptionMakeNoRoomInTheNext) {
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();
    auto firstChannel = open(first);
    auto secondChannel = open(second);
    watch(first);
    nextFrame();
    nextFrame();

    watch(second);
    EXPECT_EQ(relay.subscriberID(), second);
    EXPECT_EQ(relay.framesInFlight(), 0);
    nextFrame();
    nextFrame();
    firstChannel->completeSends(2);
    EXPECT_EQ(relay.framesInFlight(), 2);
    nextFrame();
    EXPECT_EQ(sequences(framesSentTo(*secondChannel)), (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(ScreenRelayTest, FailuresReachTheSubscriberAndTelemetry) {
    const struct {
        const char* name;
        std::function<void(platform::SyntheticScreenCapture&)> arrange;
        ScreenStreamStatus expected;
    } cases[] = {
        {"no capture access",
         [](auto& capture) { capture.setCaptureAccess(false); },
         {State::permissionRequired, 1, 0,
          "Allow screen sharing for Ravu Companion on your computer to view your desktop."}},
        {"no display",
         [](auto& capture) { capture.setDisplays({}); },
         {State::failed, 0, 0, "No active displays found."}},
        {"capture refused",
         [](auto& capture) {
             capture.failStarts(platform::PlatformError{EIO, "No screen today."});
         },
         {State::failed, 1, 0, "No screen today."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.setCaptureAccess(true);
        capture.setDisplays({kDisplay});
        capture.failStarts(std::nullopt);
        c.arrange(capture);
        const Uuid session = Uuid::random();
        auto channel = open(session);
        const auto eventsBefore = testing::recordedEvents(telemetry).size();

        relay.startOrUpdate(kConfig, session);
        tap().waitForStatus(1);
        EXPECT_EQ(statusesSentTo(*channel), std::vector<ScreenStreamStatus>{c.expected});
        const auto events = testing::recordedEvents(telemetry);
        ASSERT_EQ(events.size(), eventsBefore + 1);
        EXPECT_EQ(events.back().event, "mac_screen_stream_error");
        EXPECT_EQ(events.back().domain, "screen");
        EXPECT_EQ(events.back().level, RavuDiagnosticEntry::Level::error);
        EXPECT_EQ(events.back().detail, c.expected.errorMessage.value());
        EXPECT_EQ(relay.subscriberID(), session) << "a failed stream keeps its subscriber";
        relay.stop();
    }
}

TEST_F(ScreenRelayTest, TheSubscriberChangesTheZoomInPlaceAndRestartsItsStreamerForAnythingElse) {
    const Uuid session = Uuid::random();
    auto channel = open(session);
    watch(session);
    nextFrame();
    nextFrame();

    relay.startOrUpdate({1280, 30, 2.0, 0}, session);
    ASSERT_EQ(capture.waitForUpdates(1).size(), 1u);
    EXPECT_EQ(taps.size(), 1u);
    EXPECT_EQ(capture.startedCaptures().size(), 1u);
    EXPECT_EQ(relay.framesInFlight(), 2) << "the counters stay";
    channel->completeSends(2);
    const auto zoomed = nextFrame();
    EXPECT_TRUE(zoomed.isKeyFrame);
    EXPECT_EQ(zoomed.sequence, 3u);

    relay.startOrUpdate({1280, 15, 2.0, 0}, session);
    tap().waitForStatus(2);
    EXPECT_EQ(taps.size(), 1u) << "the same streamer restarts";
    EXPECT_EQ(capture.startedCaptures().size(), 2u);
    ASSERT_TRUE(spinLiveCapturesToOne());
    const auto restarted = nextFrame();
    EXPECT_TRUE(restarted.isKeyFrame);
    EXPECT_EQ(restarted.sequence, 1u);
    EXPECT_EQ(sequences(framesSentTo(*channel)), (std::vector<std::uint64_t>{1, 2, 3, 1}));
}

}  // namespace
}  // namespace ravu
