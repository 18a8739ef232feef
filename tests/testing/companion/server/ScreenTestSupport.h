#pragma once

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

// Streamers of `capture`, which must outlive them, on libx264.
inline ScreenStreamerFactory softwareStreamers(platform::ScreenCaptureSystem& capture) {
    return [&capture](ScreenStreamer::FrameCallback onFrame, ScreenStreamer::StatusCallback onStatus) {
        return std::make_unique<ScreenStreamer>(std::move(onFrame), std::move(onStatus), capture, softwareEncoders());
    };
}

}  // namespace ravu::testing
