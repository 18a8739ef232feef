#pragma once

#include <chrono>
#include <memory>

#include "companion/screen/ScreenStreamer.h"
#include "companion/server/ScreenRelay.h"
#include "platform/capture/ScreenCaptureSystem.h"
#include "platform/video/H264Encoder.h"
#include "testing/platform/capture/SyntheticScreenCapture.h"

namespace ravu::testing {

// libx264 only: no render node is looked for, so every machine encodes the same way.
inline ScreenStreamer::EncoderFactory softwareEncoders() {
    return [](const platform::H264EncoderSettings& settings) {
        return platform::createH264Encoder(settings, {"/nonexistent"});
    };
}

// Streamers of `capture`, which must outlive them, on libx264. A test that delivers the pictures
// itself leaves out the still screen's repeats, which would come between its pictures on a slow
// machine.
inline ScreenStreamerFactory softwareStreamers(
    platform::ScreenCaptureSystem& capture,
    std::chrono::milliseconds stillRepeatInterval = ScreenStreamer::kStillRepeatInterval) {
    return [&capture, stillRepeatInterval](ScreenStreamer::FrameCallback onFrame,
                                           ScreenStreamer::StatusCallback onStatus) {
        return std::make_unique<ScreenStreamer>(std::move(onFrame), std::move(onStatus), capture, softwareEncoders(),
                                                ScreenStreamer::steadyClock(), stillRepeatInterval);
    };
}

// Longer than any test: no repeat comes.
inline constexpr std::chrono::milliseconds kNoStillRepeats = std::chrono::hours(1);

}  // namespace ravu::testing
