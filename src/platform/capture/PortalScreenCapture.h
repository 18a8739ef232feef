#pragma once

#include <QObject>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/capture/PipeWireCaptureStream.h"
#include "platform/capture/ScreenCaptureSystem.h"
#include "platform/portal/PointerWhereabouts.h"
#include "platform/portal/PortalDisplays.h"
#include "platform/portal/RemoteDesktopPortal.h"

namespace ravu::platform {

// The capture of a Wayland desktop: the screens the portal session shares, as PipeWire streams
// on one connection per session. Access is the user's answer to the session's dialog; when the
// session ends (the user stopped sharing), every running capture ends with a report.
// Thread: capture calls come from the streamer's threads; the session's changes arrive on the
// main thread.
class PortalScreenCapture final : public QObject, public ScreenCaptureSystem {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kStillWait{2000};

    // All three must outlive it.
    PortalScreenCapture(RemoteDesktopPortal& portal, const PortalDisplays& displays, PointerWhereabouts& pointer,
                        QObject* parent = nullptr);
    ~PortalScreenCapture() override;

    bool hasCaptureAccess() override { return m_portal.grant().sharesScreen(); }
    Result<std::vector<Rect>> displays() override;
    std::optional<Point> pointerLocation() override { return m_pointer.latest(); }
    Result<std::unique_ptr<CaptureStream>> startCapture(const CaptureSettings& settings,
                                                        CapturedPictureHandler onPicture,
                                                        CaptureStoppedHandler onStopped) override;
    // The running capture's newest picture of that display, else one from a short-lived stream.
    Result<StillPicture> stillPicture(std::size_t displayIndex) override;

private:
    // The capture's handle on a running stream, so the session's end can reach it.
    class Running;

    void onGrantChanged();
    Result<std::shared_ptr<PipeWireConnection>> connection();
    std::optional<PortalDisplay> displayAt(const Rect& bounds) const;

    RemoteDesktopPortal& m_portal;
    const PortalDisplays& m_displays;
    PointerWhereabouts& m_pointer;

    std::mutex m_mutex;  // guards the fields below
    std::uint64_t m_generation = 0;
    std::shared_ptr<PipeWireConnection> m_connection;
    std::vector<std::weak_ptr<PipeWireCaptureStream>> m_running;
};

}  // namespace ravu::platform
