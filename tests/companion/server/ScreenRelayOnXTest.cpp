// Before Xlib, whose macros (None, Bool) clash with GoogleTest's and Qt's names.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ScreenRelayProbes.h"
#include "platform/capture/X11ScreenCapture.h"
#include "platform/video/H264TestDecoder.h"
#include "testing/PrivateXServer.h"
#include "testing/companion/network/ChannelTestSupport.h"
#include "testing/companion/server/ServerTestFixture.h"
// Xlib last.
#include "platform/capture/TestPattern.h"
#include "testing/X11MovingPointer.h"

namespace ravu {
namespace {

using namespace std::chrono_literals;
using State = ScreenStreamStatus::State;
using testing::TestClient;

const Rect kScreen{0, 0, 1920, 1080};
constexpr ScreenStreamConfig kFullSize{1920, 30, 1.0, 0};

// The pattern's luma in the matrix the stream says its pictures are in.
const std::vector<std::uint8_t>& patternLumaIn(AVColorSpace matrix) {
    static std::map<AVColorSpace, std::vector<std::uint8_t>> planes;
    auto& plane = planes[matrix];
    if (!plane.empty()) return plane;
    const bool bt709 = matrix == AVCOL_SPC_BT709;
    EXPECT_TRUE(bt709 || matrix == AVCOL_SPC_SMPTE170M || matrix == AVCOL_SPC_BT470BG) << "matrix " << matrix;
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    for (int y = 0; y < kScreen.height; ++y) {
        for (int x = 0; x < kScreen.width; ++x) {
            const auto c = testing::patternAt(x, y);
            plane.push_back(
                static_cast<std::uint8_t>(std::lround(16 + 219 * (kr * c.r + (1 - kr - kb) * c.g + kb * c.b) / 255)));
        }
    }
    return plane;
}

platform::EncodedVideoFrame asEncoded(const ScreenVideoFrame& frame) {
    return {frame.isKeyFrame, frame.sps, frame.pps, frame.avccData};
}

// Decodes the frames in order with one decoder; each picture that comes out is compared with
// the pattern. Returns the number of pictures.
std::size_t decodeShowingThePattern(const std::vector<ScreenVideoFrame>& frames) {
    testing::H264TestDecoder decoder;
    std::size_t decoded = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        for (const auto& picture : decoder.decode(testing::toAnnexB(asEncoded(frames[i])), i + 1 == frames.size())) {
            EXPECT_EQ(picture.width, kScreen.width);
            EXPECT_EQ(picture.height, kScreen.height);
            EXPECT_GT(testing::lumaPsnr(picture.luma, patternLumaIn(picture.matrix)), 30.0) << "picture " << decoded;
            ++decoded;
        }
    }
    return decoded;
}

// Frames left out are the relay's drops: the frame after each gap must be a key frame. Returns
// how many were left out.
std::uint64_t expectKeyFramesAfterGaps(const std::vector<ScreenVideoFrame>& frames) {
    std::uint64_t dropped = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].sequence == frames[i - 1].sequence + 1) continue;
        EXPECT_GT(frames[i].sequence, frames[i - 1].sequence);
        EXPECT_TRUE(frames[i].isKeyFrame) << "frame " << frames[i].sequence << " follows a gap";
        dropped += frames[i].sequence - frames[i - 1].sequence - 1;
    }
    return dropped;
}

std::vector<ScreenVideoFrame> readFrames(TestClient& client, std::size_t count) {
    std::vector<ScreenVideoFrame> frames;
    while (frames.size() < count) {
        const auto frame = client.nextOf<msg::ScreenFrame>(10s);
        if (!frame) break;
        frames.push_back(frame->payload);
    }
    return frames;
}

// Reads what the host sent until nothing more comes for a while (or far more came than a
// stream that ended can have had on its way).
void drain(TestClient& client) {
    for (int i = 0; i < 100 && client.next(300ms); ++i) {
    }
}

// The port of a connected socket's end, IPv4 or IPv6 (the host listens on both); 0 for none.
std::uint16_t portOf(int fd, bool peer) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int got = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                         : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (got != 0) return 0;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

// The host's end of a client's connection, among this process's descriptors.
int hostEndOf(const TestClient& client) {
    const std::uint16_t clientPort = portOf(client.fd(), false);
    const std::uint16_t hostPort = portOf(client.fd(), true);
    DIR* folder = ::opendir("/proc/self/fd");
    int found = -1;
    while (const dirent* entry = ::readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        if (fd != client.fd() && portOf(fd, false) == hostPort && portOf(fd, true) == clientPort) found = fd;
    }
    ::closedir(folder);
    return found;
}

// The answer to a subscription: the streaming status, then frames from a key frame on.
void expectStreaming(TestClient& client) {
    const auto status = client.nextOf<msg::ScreenStatus>(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->payload, (ScreenStreamStatus{State::streaming, 1, 0, {}}));
}

// A private 1920x1080 X screen showing the test pattern, captured for real, with a count of the
// captures that run.
class PatternScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_xserver.started()) << "Xvfb did not start";
        m_display = XOpenDisplay(m_xserver.name().c_str());
        ASSERT_TRUE(m_display);
        m_pattern.emplace(m_display);
        XSync(m_display, False);
        m_pointer.emplace(m_xserver.name());
        m_capture.emplace([] { return std::vector{kScreen}; }, m_xserver.name());
        m_counting.emplace(*m_capture);
    }
    void TearDown() override {
        m_pointer.reset();
        m_pattern.reset();
        if (m_display) XCloseDisplay(m_display);
    }

    ScreenStreamerFactory streamers() { return testing::softwareStreamers(*m_counting); }
    int liveCaptures() const { return m_counting->liveCaptures(); }

private:
    testing::PrivateXServer m_xserver;
    Display* m_display = nullptr;
    std::optional<testing::PatternWindow> m_pattern;
    std::optional<testing::X11MovingPointer> m_pointer;
    std::optional<platform::X11ScreenCapture> m_capture;
    std::optional<testing::CountingCapture> m_counting;
};

// A host streaming the screen through real capture and libx264 to clients on loopback.
class ScreenRelayOnX : public PatternScreen {
protected:
    void SetUp() override {
        PatternScreen::SetUp();
        if (HasFatalFailure()) return;
        f.screenStreamers = streamers();
        f.started();
    }
    void TearDown() override {
        f.server.reset();  // the server and its streamers end before the capture
        PatternScreen::TearDown();
    }

    // Subscribes and checks the answer: the streaming status, then frames from a key frame on.
    void watch(TestClient& client, const ScreenStreamConfig& config = kFullSize) {
        client.send(msg::ScreenStart{config});
        expectStreaming(client);
    }

    testing::ServerFixture f;
};

// The relay alone over the same capture, its subscriber's client on a loopback connection whose
// host end the test reaches.
class ScreenRelayAloneOnX : public PatternScreen {
protected:
    void SetUp() override {
        PatternScreen::SetUp();
        if (HasFatalFailure()) return;
        m_relay.emplace(ScreenRelay::Links{
            [this, make = streamers()](ScreenStreamer::FrameCallback onFrame, ScreenStreamer::StatusCallback onStatus) {
                auto& tap = *m_taps.emplace_back(
                    std::make_unique<testing::StreamerTap>(std::move(onFrame), std::move(onStatus)));
                return make(tap.onFrame(), tap.onStatus());
            },
            [this](const Uuid& session) -> std::shared_ptr<RavuTransportChannel> {
                const auto found = m_channels.find(session);
                return found == m_channels.end() ? nullptr : found->second;
            },
            [this](const RavuControlMessage& message) { return RavuFrameCodec::encode(message, m_cipher); },
            m_telemetry});
    }
    void TearDown() override {
        m_relay.reset();
        PatternScreen::TearDown();
    }

    TestClient& watchingClient() {
        const auto pair = test::loopbackTcpPair();
        m_channels[m_session] = test::tcpChannelOver(pair.channelSide);
        TestClient& client = *m_clients.emplace_back(std::make_unique<TestClient>(pair.peer, m_secret));
        m_relay->startOrUpdate(kFullSize, m_session);
        expectStreaming(client);
        return client;
    }
    const ScreenRelay& relay() const { return *m_relay; }
    // What the latest streamer made.
    testing::StreamerTap& tap() { return *m_taps.back(); }

private:
    testing::TemporaryFolder m_folder;
    PreferencesStore m_preferences{m_folder / "defaults.json"};
    RavuTelemetry m_telemetry{m_preferences, RavuTelemetry::Options{{m_folder / "telemetry"}, HostFacts{}}};
    const Uuid m_session = Uuid::random();
    const Bytes m_secret = RavuCipher::generateSecret();
    const RavuCipher m_cipher{m_secret};
    std::map<Uuid, std::shared_ptr<RavuTransportChannel>> m_channels;
    std::vector<std::unique_ptr<TestClient>> m_clients;
    std::vector<std::unique_ptr<testing::StreamerTap>> m_taps;  // one per streamer made
    std::optional<ScreenRelay> m_relay;
};

TEST_F(ScreenRelayOnX, TheScreenDecodesFromTheFirstFrameOn) {
    auto& client = f.connect();
    watch(client);
    const auto frames = readFrames(client, 12);
    ASSERT_EQ(frames.size(), 12u);
    EXPECT_TRUE(frames[0].isKeyFrame);
    EXPECT_TRUE(frames[0].sps && frames[0].pps);
    EXPECT_EQ(frames[0].sequence, 1u);
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.width, 1920);
        EXPECT_EQ(frame.height, 1080);
    }
    expectKeyFramesAfterGaps(frames);  // a busy machine may drop one now and then
    EXPECT_EQ(decodeShowingThePattern(frames), frames.size());
    EXPECT_EQ(liveCaptures(), 1);
}

TEST_F(ScreenRelayAloneOnX, AReaderThatStopsReadingLosesFramesButNoMemoryAndResumesOnAKeyFrame) {
    auto& client = watchingClient();
    // A link that holds little: the host's end gets the smallest send buffer there is.
    const int hostEnd = hostEndOf(client);
    ASSERT_GE(hostEnd, 0);
    const int smallest = 1;
    ASSERT_EQ(::setsockopt(hostEnd, SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest), 0);
    std::vector<ScreenVideoFrame> frames = readFrames(client, 1);

    // Not reading: the link fills up, frames keep coming, but no more than two wait. The reader
    // stands still until the streamer has made ten frames while the link was full (a busy machine
    // makes fewer than 30 a second, so no time would do).
    std::int64_t mostInFlight = 0;
    std::optional<std::size_t> madeWhenFull;
    const bool stoodStill = testing::spinUntil(
        [&] {
            const std::int64_t inFlight = relay().framesInFlight();
            mostInFlight = std::max(mostInFlight, inFlight);
            if (inFlight < ScreenRelay::kMaxFramesInFlight) {
                madeWhenFull.reset();
            } else if (!madeWhenFull) {
                madeWhenFull = tap().frameCount();
            }
            return madeWhenFull && tap().frameCount() >= *madeWhenFull + 10;
        },
        60s);
    ASSERT_TRUE(stoodStill) << "the link never filled up, at most " << mostInFlight << " frames in flight";
    EXPECT_EQ(mostInFlight, ScreenRelay::kMaxFramesInFlight);

    // Reading again, over a link of the usual size.
    const int usual = 4 << 20;
    ASSERT_EQ(::setsockopt(hostEnd, SOL_SOCKET, SO_SNDBUF, &usual, sizeof usual), 0);
    const auto resumed = readFrames(client, 40);
    frames.insert(frames.end(), resumed.begin(), resumed.end());
    ASSERT_EQ(frames.size(), 41u);
    EXPECT_GE(expectKeyFramesAfterGaps(frames), 5u) << "frames went on coming while the reader stood still";
    EXPECT_EQ(decodeShowingThePattern(frames), frames.size());
}

TEST_F(ScreenRelayOnX, ASecondSessionTakesTheStreamOverAndTheFirstHearsNothingMore) {
    auto& first = f.connect();
    watch(first);
    ASSERT_EQ(readFrames(first, 3).size(), 3u);

    auto& second = f.connect();
    watch(second);
    const auto frames = readFrames(second, 6);
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[0].sequence, 1u);
    EXPECT_EQ(decodeShowingThePattern(frames), frames.size());

    drain(first);  // what was sent before the take-over
    EXPECT_TRUE(first.staysQuiet(500ms));
    EXPECT_EQ(readFrames(second, 3).size(), 3u);
}

TEST_F(ScreenRelayOnX, AStopOrADisconnectOfTheSubscriberEndsTheStreamForGood) {
    const struct {
        const char* name;
        bool disconnect;
    } cases[] = {{"screenStop", false}, {"disconnect", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& watcher = f.connect();
        auto& other = f.connect();
        watch(watcher);
        other.send(msg::ScreenStop{});  // from a session that does not watch: nothing changes
        ASSERT_EQ(readFrames(watcher, 4).size(), 4u);

        if (c.disconnect) {
            watcher.close();
        } else {
            watcher.send(msg::ScreenStop{});
        }
        EXPECT_TRUE(testing::spinUntil([&] { return liveCaptures() == 0; }));
        if (!c.disconnect) {
            drain(watcher);
            EXPECT_TRUE(watcher.staysQuiet(500ms)) << "no frame and no stopped status after the stop";
        }

        watch(other);  // the screen is free for the next one
        const auto frames = readFrames(other, 3);
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_TRUE(frames[0].isKeyFrame);
        other.close();
        EXPECT_TRUE(testing::spinUntil([&] { return liveCaptures() == 0; }));
    }
}

}  // namespace
}  // namespace ravu
