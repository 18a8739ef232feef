#include "platform/HostDesktop.h"
#include "platform/Logging.h"
#include "platform/events/PortalEventSink.h"
#include "platform/events/X11EventSink.h"
#include "platform/portal/PortalDesktop.h"

namespace ravu::platform {

namespace {

// Without a way to the desktop's input (no X display, no portal) nothing can be injected.
class UnavailableEventSink final : public EventSink {
public:
    void post(const HostEvent&) override {}
    std::optional<Point> pointerLocation() override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<EventSink> makeEventSink(const HostDesktop& desktop) {
    if (desktop.backend == DesktopBackend::portal && desktop.portal) {
        qCInfo(lcInput, "input events: the desktop portal's remote desktop session (%s)", desktop.reason.c_str());
        PortalDesktop& portal = *desktop.portal;
        return std::make_unique<PortalEventSink>(portal.portal(), portal.displays(), portal.keymap(), portal.pointer());
    }
    auto opened = X11EventSink::open();
    if (auto* sink = std::get_if<std::unique_ptr<X11EventSink>>(&opened)) {
        qCInfo(lcInput, "input events: X11 XTEST (%s)", desktop.reason.c_str());
        return std::move(*sink);
    }
    qCWarning(lcInput, "input events cannot be posted: %s", std::get<std::string>(opened).c_str());
    return std::make_unique<UnavailableEventSink>();
}

}  // namespace ravu::platform
