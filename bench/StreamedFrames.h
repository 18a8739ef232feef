#pragma once

// What the screen streamer costs this process per frame, for the capture benchmarks.

#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "companion/screen/ScreenStreamer.h"

namespace ravu::bench {

inline double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU seconds of the whole process per frame while a streamer captures and encodes `frames`
// frames of display 0 at `maxWidth`, 30 a second; none when they do not come within a minute.
inline std::optional<double> streamerCpuSecondsPerFrame(platform::ScreenCaptureSystem& capture, std::int64_t maxWidth,
                                                        int frames) {
    std::mutex mutex;
    std::condition_variable counted;
    int done = 0;
    const double before = processCpuSeconds();
    {
        ScreenStreamer streamer(
            [&](const ScreenVideoFrame&) {
                std::lock_guard lock(mutex);
                ++done;
                counted.notify_all();
            },
            [](const ScreenStreamStatus&) {}, capture);
        streamer.start({.maxWidth = maxWidth, .fps = 30, .followCursorZoom = 1.0, .displayIndex = 0});
        std::unique_lock lock(mutex);
        if (!counted.wait_for(lock, std::chrono::minutes(1), [&] { return done >= frames; })) return std::nullopt;
    }
    return (processCpuSeconds() - before) / done;
}

}  // namespace ravu::bench
