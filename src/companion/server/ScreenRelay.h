#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "companion/network/RavuTransportChannel.h"
#include "companion/screen/ScreenStreamer.h"
#include "core/protocol/RavuControlMessage.h"
#include "core/support/SerialQueue.h"
#include "core/support/Uuid.h"

namespace ravu {

class MainThreadRelay;
class RavuTelemetry;

// Makes the streamer of one subscription, which reports through the two callbacks.
using ScreenStreamerFactory =
    std::function<std::unique_ptr<ScreenStreamer>(ScreenStreamer::FrameCallback, ScreenStreamer::StatusCallback)>;

// Lets one session at a time watch the screen: one streamer per subscription, its frames sent as
// "screenFrame" and its statuses as "screenStatus" on the subscriber's channel, each in a control
// frame of its own.
//
// Back-pressure is by count: at most kMaxFramesInFlight frames may be handed to the channel and
// not yet written, key frames included, so a stalled link holds at most that many frames. A frame
// that finds the limit reached is dropped and the streamer asked for a key frame; from then on
// only a key frame is sent, after which the stream goes on. A frame too large for one control
// frame is dropped the same way, and the subscriber is told when that happens again and again.
//
// A subscription ends with a stop, a take-over by another session or the subscriber's
// disconnect; what its streamer still produces afterwards (frames, the stopped status, late send
// completions) is let go, also when the same session subscribes again.
//
// Thread: the main thread. The streamers' callbacks and the channels' completions move their
// work there; streamers are stopped and destroyed on a thread of the relay's own, since that
// waits for their threads.
class ScreenRelay {
public:
    static constexpr std::int64_t kMaxFramesInFlight = 2;
    // Frames too large to send, one after another, before the subscriber is told.
    static constexpr int kOversizedFramesBeforeReport = 2;
    static constexpr const char* kOversizedFrameText =
        "The screen is too detailed to send at this size. Choose a smaller stream width.";

    struct Links {
        ScreenStreamerFactory makeStreamer;
        // The channel of an open session, or nothing when there is none.
        std::function<std::shared_ptr<RavuTransportChannel>(const Uuid&)> channelOf;
        // One message as a sealed control frame; throws when it has no frame (too large).
        std::function<Bytes(const RavuControlMessage&)> seal;
        RavuTelemetry& telemetry;
    };

    explicit ScreenRelay(Links links);
    // Stops the stream and waits for every streamer to end.
    ~ScreenRelay();

    ScreenRelay(const ScreenRelay&) = delete;
    ScreenRelay& operator=(const ScreenRelay&) = delete;

    // From the subscriber: a new zoom in place, or a restart of its streamer for another display,
    // width or rate. From any other session: the stream is taken over, the previous subscriber is
    // told nothing. The configuration goes to the streamer unchanged.
    void startOrUpdate(const ScreenStreamConfig& config, const Uuid& sessionID);
    // Ends the subscription; nothing of it reaches anybody any more.
    void stop();

    std::optional<Uuid> subscriberID() const;
    // Frames of the current subscription handed to its channel and not yet written.
    std::int64_t framesInFlight() const;

private:
    struct Subscription;

    ScreenStreamer::FrameCallback frameCallback(const std::shared_ptr<Subscription>& subscription);
    ScreenStreamer::StatusCallback statusCallback(const std::shared_ptr<Subscription>& subscription);
    void relayFrame(const std::shared_ptr<Subscription>& subscription, ScreenVideoFrame frame);
    void dropUntilKeyFrame(Subscription& subscription);
    void dropOversized(Subscription& subscription);
    void noteFrameSent(Subscription& subscription, RavuTransportChannel& channel);
    void relayStatus(Subscription& subscription, const ScreenStreamStatus& status);
    void sendStatus(const ScreenStreamStatus& status, RavuTransportChannel& channel);
    void retire(std::unique_ptr<ScreenStreamer> streamer);

    const Links m_links;
    QObject m_context;  // the main-thread receiver of the work posted from other threads
    std::shared_ptr<MainThreadRelay> m_mainThread;
    std::shared_ptr<Subscription> m_subscription;
    SerialQueue m_retired{"screen.retire"};
};

}  // namespace ravu
