#pragma once

#include <future>
#include <vector>

#include "companion/screen/ScreenStreamer.h"
#include "testing/WaitingCollector.h"

namespace ravu::testing {

// Collects what a streamer reports from its threads and lets the test wait for it.
class StreamerProbe {
public:
    ScreenStreamer::FrameCallback onFrame() {
        return [this](const ScreenVideoFrame& frame) { m_frames.add(frame); };
    }
    ScreenStreamer::StatusCallback onStatus() {
        return [this](const ScreenStreamStatus& status) { m_statuses.add(status); };
    }

    std::vector<ScreenVideoFrame> waitForFrames(std::size_t count) { return m_frames.waitFor(count); }
    std::vector<ScreenStreamStatus> waitForStatuses(std::size_t count) { return m_statuses.waitFor(count); }
    std::vector<ScreenVideoFrame> frames() { return m_frames.items(); }
    std::vector<ScreenStreamStatus> statuses() { return m_statuses.items(); }

private:
    WaitingCollector<ScreenVideoFrame> m_frames;
    WaitingCollector<ScreenStreamStatus> m_statuses;
};

// Runs an asynchronous streamer operation and waits until it has finished.
inline void startAndWait(ScreenStreamer& streamer, const ScreenStreamConfig& config) {
    std::promise<void> done;
    streamer.start(config, [&] { done.set_value(); });
    done.get_future().wait();
}

inline std::optional<platform::PlatformError> updateAndWait(ScreenStreamer& streamer,
                                                            const ScreenStreamConfig& config) {
    std::promise<std::optional<platform::PlatformError>> done;
    streamer.updateZoomOrDisplay(config, [&](std::optional<platform::PlatformError> error) { done.set_value(error); });
    return done.get_future().get();
}

inline void stopAndWait(ScreenStreamer& streamer, bool sendStoppedStatus) {
    std::promise<void> done;
    streamer.stopInternal(sendStoppedStatus, [&] { done.set_value(); });
    done.get_future().wait();
}

}  // namespace ravu::testing
