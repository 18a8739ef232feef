/*
 * Turns the screens a portal session shares into captures and stills over one cached PipeWire
 * connection. Each request picks a display whose node is not 0, gets the connection for the
 * current grant and opens a stream on it. Started streams are remembered weakly in m_running, so
 * stills can reuse their pictures and a changed grant can end them. m_mutex guards that list, the
 * connection and its generation, and is released before any stream is asked for a picture or
 * ended.
 */
#include "platform/capture/PortalScreenCapture.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "platform/Logging.h"

namespace ravu::platform {

namespace {

PlatformError notShared() { return {EACCES, "The desktop does not share its screen with Ravu."}; }

// Absorbs rounding between two sources of the same bounds: a difference of 0.4 in a field still
// matches, 0.5 does not.
bool sameBounds(const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) < 0.5 && std::abs(a.y - b.y) < 0.5 && std::abs(a.width - b.width) < 0.5 &&
           std::abs(a.height - b.height) < 0.5;
}

}  // namespace

// Holds the strong reference for the capture's owner, while m_running has a weak one. The
// destructor stops explicitly because another thread may have locked the weak pointer and keep the
// stream alive a little longer. After an explicit stop() the stream is stopped a second time, so
// its stop() must tolerate that.
class PortalScreenCapture::Running final : public CaptureStream {
public:
    explicit Running(std::shared_ptr<PipeWireCaptureStream> stream) : m_stream(std::move(stream)) {}
    ~Running() override { m_stream->stop(); }
    std::optional<PlatformError> update(const CaptureSettings& settings) override { return m_stream->update(settings); }
    void stop() override { m_stream->stop(); }

private:
    std::shared_ptr<PipeWireCaptureStream> m_stream;
};

PortalScreenCapture::PortalScreenCapture(RemoteDesktopPortal& portal, const PortalDisplays& displays,
                                         PointerWhereabouts& pointer, QObject* parent)
    : QObject(parent), m_portal(portal), m_displays(displays), m_pointer(pointer) {
    connect(&m_portal, &RemoteDesktopPortal::grantChanged, this, &PortalScreenCapture::onGrantChanged);
}

PortalScreenCapture::~PortalScreenCapture() = default;

// Leaves out displays without a node but keeps the order, so an index into this list fits
// stillPicture(). With nothing shared the result is an empty list, not an error.
Result<std::vector<Rect>> PortalScreenCapture::displays() {
    std::vector<Rect> shared;
    for (const PortalDisplay& display : m_displays.list()) {
        if (display.node != 0) shared.push_back(display.bounds);
    }
    return shared;
}

std::optional<PortalDisplay> PortalScreenCapture::displayAt(const Rect& bounds) const {
    for (const PortalDisplay& display : m_displays.list()) {
        if (display.node != 0 && sameBounds(display.bounds, bounds)) return display;
    }
    return std::nullopt;
}

// One connection per session: the portal's descriptor carries one PipeWire client.
Result<std::shared_ptr<PipeWireConnection>> PortalScreenCapture::connection() {
    const PortalGrant grant = m_portal.grant();
    if (!grant.sharesScreen()) return notShared();
    // Held while opening too, so two callers at once end up with one connection instead of two.
    std::lock_guard lock(m_mutex);
    // A new generation means a new session, whose descriptor replaces the old one; a broken
    // connection is reopened within the same session.
    if (m_connection && m_generation == grant.generation && !m_connection->isBroken()) return m_connection;
    // PipeWireConnection::open() takes the descriptor it is given, even on failure. The duplicate
    // leaves the grant's own open for a later reconnect.
    const int fd = ::dup(grant.pipeWire->fd());
    if (fd < 0) return PlatformError{errno, "Cannot use the desktop's PipeWire connection."};
    auto opened = PipeWireConnection::open(fd);
    if (!opened) return opened.error();
    m_connection = opened.value();
    m_generation = grant.generation;
    return m_connection;
}

Result<std::unique_ptr<CaptureStream>> PortalScreenCapture::startCapture(const CaptureSettings& settings,
                                                                         CapturedPictureHandler onPicture,
                                                                         CaptureStoppedHandler onStopped) {
    const std::optional<PortalDisplay> display = displayAt(settings.display);
    if (!display) return PlatformError{ENODEV, "The display is not among the screens the desktop shares."};
    auto shared = connection();
    if (!shared) return shared.error();
    auto opened = PipeWireCaptureStream::open({shared.value(), display->node, display->bounds}, settings,
                                              std::move(onPicture), std::move(onStopped), &m_pointer);
    if (!opened) return opened.error();
    std::shared_ptr<PipeWireCaptureStream> stream = std::move(opened.value());
    {
        std::lock_guard lock(m_mutex);
        // Streams whose owner let go leave expired entries; they are dropped here so that the list
        // does not grow with each start.
        std::erase_if(m_running, [](const auto& running) { return running.expired(); });
        m_running.push_back(stream);
    }
    return std::unique_ptr<CaptureStream>(std::make_unique<Running>(std::move(stream)));
}

Result<StillPicture> PortalScreenCapture::stillPicture(std::size_t displayIndex) {
    std::vector<PortalDisplay> shared;
    for (const PortalDisplay& display : m_displays.list()) {
        if (display.node != 0) shared.push_back(display);
    }
    if (shared.empty()) return notShared();
    // An index past the end falls back to the last shared display: with two shared, index 5 gives
    // the second. The empty case has returned above, so size() - 1 cannot wrap.
    const PortalDisplay display = shared[std::min(displayIndex, shared.size() - 1)];
    std::vector<std::shared_ptr<PipeWireCaptureStream>> running;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& weak : m_running) {
            if (auto stream = weak.lock(); stream && stream->node() == display.node) running.push_back(stream);
        }
    }
    for (const auto& stream : running) {
        // With a wait of zero, a stream that has no picture yet costs no time, and the next one or
        // a fresh stream is tried.
        if (auto still = stream->stillPicture(std::chrono::milliseconds(0))) return std::move(*still);
    }
    auto connected = connection();
    if (!connected) return connected.error();
    CaptureSettings settings;
    settings.display = display.bounds;
    // No picture handler is passed below, so the scaled output goes nowhere and is kept at 2 x 2;
    // the still is fetched separately.
    settings.width = 2;
    settings.height = 2;
    // Relative to the display's corner, so it starts at 0, 0 even for a display placed at x =
    // 1920.
    settings.sourceRect = {0, 0, display.bounds.width, display.bounds.height};
    auto opened =
        PipeWireCaptureStream::open({connected.value(), display.node, display.bounds}, settings, {}, {}, &m_pointer);
    if (!opened) return opened.error();
    // Blocks the caller for up to kStillWait, two seconds. The stream is stopped before the result
    // is checked, so a timeout ends it as well.
    std::optional<StillPicture> still = opened.value()->stillPicture(kStillWait);
    opened.value()->stop();
    if (!still) return PlatformError{ETIMEDOUT, "The desktop sent no picture of the screen."};
    return std::move(*still);
}

void PortalScreenCapture::onGrantChanged() {
    const PortalGrant grant = m_portal.grant();
    std::vector<std::shared_ptr<PipeWireCaptureStream>> ended;
    {
        std::lock_guard lock(m_mutex);
        // Still the session the connection was made for, so running captures carry on. A grant
        // that shares under another generation ends them just like a withdrawn one.
        if (grant.sharesScreen() && grant.generation == m_generation) return;
        for (const auto& weak : m_running) {
            if (auto stream = weak.lock()) ended.push_back(std::move(stream));
        }
        m_running.clear();
        m_connection.reset();
    }
    // Ended outside the lock: a stop report that calls back into startCapture() would otherwise
    // block on m_mutex, which is not recursive.
    for (const auto& stream : ended) stream->end({ECANCELED, PipeWireCaptureStream::kSharingStoppedText});
}

}  // namespace ravu::platform
