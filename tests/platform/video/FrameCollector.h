#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/video/H264Encoder.h"

namespace ravu::testing {

// Gathers frames that an encoder hands out on its own thread.
class FrameCollector {
public:
    platform::H264Encoder::OutputHandler handler() {
        return [this](platform::EncodedVideoFrame frame) {
            std::lock_guard lock(m_mutex);
            m_frames.push_back(std::move(frame));
            m_changed.notify_all();
        };
    }

    // The frames once `count` have arrived, or what came within the time allowed.
    std::vector<platform::EncodedVideoFrame> waitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_frames.size() >= count; });
        return m_frames;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<platform::EncodedVideoFrame> m_frames;
};

}  // namespace ravu::testing
