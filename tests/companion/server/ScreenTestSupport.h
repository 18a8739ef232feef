#pragma once

#include <memory>

#include "companion/screen/MacScreenStreamer.h"
#include "companion/server/ScreenRelay.h"
#include "platform/capture/ScreenCaptureSystem.h"
#include "platform/video/H264Encoder.h"
#include "testing/platform/capture/SyntheticScreenCapture.h"

namespace ravu::testing {

// libx264 only: no render node is looked for, so every machine encodes the same way.
inline MacScreenStreamer::EncoderFactory softwareEncoders() {
    return [](const platform::H264EncoderSettings& settings) {
        return platform::createH264Encoder(settings, {"/nonexistent"});
    };
}

// Streamers of `capture`, which must outlive them, on libx264.
inline ScreenStreamerFactory softwareStreamers(platform::ScreenCaptureSystem& capture) {
    return [&capture](MacScreenStreamer::FrameCallback onFrame, MacScreenStreamer::StatusCallback onStatus) {
        return std::make_unique<MacScreenStreamer>(std::move(onFrame), std::move(onStatus), capture,
                                                   softwareEncoders());
    };
}

}  // namespace ravu::testing
