#include "companion/server/ScreenRelay.h"

#include "core/support/StringEnum.h"
#include "platform/Logging.h"
#include "platform/MainThreadRelay.h"
#include "telemetry/RavuTelemetry.h"

namespace ravu {

using State = ScreenStreamStatus::State;

// Main thread only. Callbacks and completions hold it weakly: once the subscription has ended they
// find nothing.
struct ScreenRelay::Subscription {
    explicit Subscription(const Uuid& id) : sessionID(id) {}

    const Uuid sessionID;
    std::unique_ptr<ScreenStreamer> streamer;
    std::int64_t framesInFlight = 0;
    // A frame was dropped and no key frame has been sent since.
    bool droppedSinceKeyFrame = false;
    int oversizedInARow = 0;
    // The subscriber was told that frames are too large and has not heard otherwise since.
    bool toldOversized = false;
    // The streamer's last word, told again once frames go out after the oversize report.
    ScreenStreamStatus lastStatus{State::streaming, 1, 0, std::nullopt};
};

ScreenRelay::ScreenRelay(Links links)
    : m_links(std::move(links)), m_mainThread(std::make_shared<MainThreadRelay>(&m_context)) {}

ScreenRelay::~ScreenRelay() {
    m_mainThread->detach();
    stop();
}

void ScreenRelay::startOrUpdate(const ScreenStreamConfig& config, const Uuid& sessionID) {
    if (m_subscription && m_subscription->sessionID == sessionID) {
        // A refused zoom leaves the previous crop in force; the stream goes on.
        m_subscription->streamer->updateZoomOrDisplay(config);
        return;
    }
    stop();
    auto subscription = std::make_shared<Subscription>(sessionID);
    subscription->streamer = m_links.makeStreamer(frameCallback(subscription), statusCallback(subscription));
    m_subscription = std::move(subscription);
    m_subscription->streamer->start(config);
}

void ScreenRelay::stop() {
    if (!m_subscription) return;
    retire(std::move(m_subscription->streamer));
    m_subscription.reset();
}

std::optional<Uuid> ScreenRelay::subscriberID() const {
    if (!m_subscription) return std::nullopt;
    return m_subscription->sessionID;
}

std::int64_t ScreenRelay::framesInFlight() const { return m_subscription ? m_subscription->framesInFlight : 0; }

// Called on the encoder's output thread.
ScreenStreamer::FrameCallback ScreenRelay::frameCallback(const std::shared_ptr<Subscription>& subscription) {
    return [this, relay = m_mainThread, weak = std::weak_ptr(subscription)](const ScreenVideoFrame& frame) {
        relay->post([this, weak, frame = frame]() mutable {
            if (const auto current = weak.lock()) relayFrame(current, std::move(frame));
        });
    };
}

// Called on the streamer's control thread, or its capture thread when the capture ends by itself.
ScreenStreamer::StatusCallback ScreenRelay::statusCallback(const std::shared_ptr<Subscription>& subscription) {
    return [this, relay = m_mainThread, weak = std::weak_ptr(subscription)](const ScreenStreamStatus& status) {
        relay->post([this, weak, status] {
            if (const auto current = weak.lock()) {
                current->lastStatus = status;
                current->toldOversized = false;
                relayStatus(*current, status);
            }
        });
    };
}

void ScreenRelay::relayFrame(const std::shared_ptr<Subscription>& subscription, ScreenVideoFrame frame) {
    const auto channel = m_links.channelOf(subscription->sessionID);
    if (!channel) return;
    if (subscription->framesInFlight >= kMaxFramesInFlight) {
        dropUntilKeyFrame(*subscription);
        return;
    }
    if (subscription->droppedSinceKeyFrame && !frame.isKeyFrame) return;
    Bytes sealed;
    try {
        sealed = m_links.seal(msg::ScreenFrame{std::move(frame)});
    } catch (const std::exception&) {
        dropOversized(*subscription);  // the one way a frame fails to seal
        return;
    }
    noteFrameSent(*subscription, *channel);
    ++subscription->framesInFlight;
    channel->send(std::move(sealed), [relay = m_mainThread, weak = std::weak_ptr(subscription)](auto) {
        // A failed write counts down like a finished one: either way the frame is no longer queued.
        relay->run([weak] {
            if (const auto current = weak.lock()) --current->framesInFlight;
        });
    });
}

// Whatever the client holds now lacks this frame: only a key frame can make it whole again.
void ScreenRelay::dropUntilKeyFrame(Subscription& subscription) {
    subscription.droppedSinceKeyFrame = true;
    subscription.streamer->requestKeyFrame();
}

void ScreenRelay::dropOversized(Subscription& subscription) {
    dropUntilKeyFrame(subscription);
    if (++subscription.oversizedInARow != kOversizedFramesBeforeReport) return;
    qCWarning(lcScreenStream, "Screen frames keep exceeding the largest control frame; the subscriber is told");
    subscription.toldOversized = true;
    relayStatus(subscription, {State::failed, subscription.lastStatus.displayCount,
                               subscription.lastStatus.activeDisplayIndex, kOversizedFrameText});
}

void ScreenRelay::noteFrameSent(Subscription& subscription, RavuTransportChannel& channel) {
    subscription.droppedSinceKeyFrame = false;  // this is a key frame, or none was dropped
    subscription.oversizedInARow = 0;
    if (!subscription.toldOversized) return;
    subscription.toldOversized = false;
    sendStatus(subscription.lastStatus, channel);
}

void ScreenRelay::relayStatus(Subscription& subscription, const ScreenStreamStatus& status) {
    const auto channel = m_links.channelOf(subscription.sessionID);
    if (!channel) return;
    if (status.state == State::permissionRequired || status.state == State::failed) {
        const std::string state(rawValue(status.state));
        m_links.telemetry.recordError("mac_screen_stream_error", "screen", status.errorMessage.value_or(state),
                                      {{"state", state}});
    }
    sendStatus(status, *channel);
}

void ScreenRelay::sendStatus(const ScreenStreamStatus& status, RavuTransportChannel& channel) {
    try {
        channel.send(m_links.seal(msg::ScreenStatus{status}));
    } catch (const std::exception&) {
        // A status that cannot be sealed is dropped.
    }
}

// Destroying a streamer stops it and waits for its threads; the main thread does not wait.
void ScreenRelay::retire(std::unique_ptr<ScreenStreamer> streamer) {
    m_retired.post([streamer = std::shared_ptr<ScreenStreamer>(std::move(streamer))]() mutable { streamer.reset(); });
}

}  // namespace ravu
