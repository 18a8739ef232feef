#include "app/HostBackends.h"

namespace ravu {

HostBackends::HostBackends() : screenshots(platform::makeScreenshotTool(*clipboard)) {}

MacInputInjector::Backends HostBackends::injector() {
    return {*events, *displays, *userActivity, clock, *clipboard, *screenshots, *workspace, *systemPreferences};
}

}  // namespace ravu
