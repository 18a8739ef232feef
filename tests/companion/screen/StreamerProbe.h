#pragma once

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "companion/screen/MacScreenStreamer.h"

namespace ravu::testing {

// Collects what a streamer reports from its threads and lets the test wait for it.
class StreamerProbe {
public:
    MacScreenStreamer::FrameCallback onFrame() {
        return [this](const ScreenVideoFrame& frame) {
            std::lock_guard lock(m_mutex);
            m_frames.push_back(frame);
            m_changed.notify_all();
        };
    }
    MacScreenStreamer::StatusCallback onStatus() {
        return [this](const ScreenStreamStatus& status) {
            std::lock_guard lock(m_mutex);
            m_statuses.push_back(status);
            m_changed.notify_all();
        };
    }

    std::vector<ScreenVideoFrame> waitForFrames(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_frames.size() >= count; });
        return m_frames;
    }
    std::vector<ScreenStreamStatus> waitForStatuses(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_statuses.size() >= count; });
        return m_statuses;
    }
    std::vector<ScreenVideoFrame> frames() {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    std::vector<ScreenStreamStatus> statuses() {
        std::lock_guard lock(m_mutex);
        return m_statuses;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ScreenVideoFrame> m_frames;
    std::vector<ScreenStreamStatus> m_statuses;
};

// Runs an asynchronous streamer operation and waits until it has finished.
inline void startAndWait(MacScreenStreamer& streamer, const ScreenStreamConfig& config) {
    std::promise<void> done;
    streamer.start(config, [&] { done.set_value(); });
    done.get_future().wait();
}

inline std::optional<platform::PlatformError> updateAndWait(MacScreenStreamer& streamer,
                                                            const ScreenStreamConfig& config) {
    std::promise<std::optional<platform::PlatformError>> done;
    streamer.updateZoomOrDisplay(config, [&](std::optional<platform::PlatformError> error) { done.set_value(error); });
    return done.get_future().get();
}

inline void stopAndWait(MacScreenStreamer& streamer, bool sendStoppedStatus) {
    std::promise<void> done;
    streamer.stopInternal(sendStoppedStatus, [&] { done.set_value(); });
    done.get_future().wait();
}

}  // namespace ravu::testing
