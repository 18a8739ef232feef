#include "app/HostBackends.h"

namespace ravu {

HostBackends::HostBackends() : screenshots(platform::makeScreenshotTool(*clipboard)) {}

InputInjector::Backends HostBackends::injector() {
    return {*events, *displays, *userActivity, clock, *clipboard, *screenshots, *workspace, *systemPreferences};
}

ScreenStreamerFactory HostBackends::screenStreamers() {
    return [this](ScreenStreamer::FrameCallback onFrame, ScreenStreamer::StatusCallback onStatus) {
        return std::make_unique<ScreenStreamer>(std::move(onFrame), std::move(onStatus), *screenCapture);
    };
}

}  // namespace ravu
