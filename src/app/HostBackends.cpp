#include "app/HostBackends.h"

namespace ravu {

HostBackends::HostBackends() : screenshots(platform::makeScreenshotTool(*clipboard)) {}

MacInputInjector::Backends HostBackends::injector() {
    return {*events, *displays, *userActivity, clock, *clipboard, *screenshots, *workspace, *systemPreferences};
}

ScreenStreamerFactory HostBackends::screenStreamers() {
    return [this](MacScreenStreamer::FrameCallback onFrame, MacScreenStreamer::StatusCallback onStatus) {
        return std::make_unique<MacScreenStreamer>(std::move(onFrame), std::move(onStatus), *screenCapture);
    };
}

}  // namespace ravu
