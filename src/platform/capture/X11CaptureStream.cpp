/*
 * Grabs a rectangle of the X root window at a steady pace and hands each picture to a callback.
 * open() checks the settings and the server before it starts the thread, which therefore finds the
 * connection and the damage state ready. Each round of run() copies the settings, and captureOne()
 * then looks for a change, takes a free picture, re-arms the damage report, grabs, draws the
 * cursor and converts, in that order. Other threads reach the loop through the settings and the
 * stop flag, both under the mutex. A failed grab ends the loop; a skipped round does not.
 */
#include "platform/capture/X11CaptureStream.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <pthread.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "platform/capture/CapturePicturePool.h"
#include "platform/capture/CursorOverlay.h"

namespace ravu::platform {

namespace {

using Clock = std::chrono::steady_clock;

PlatformError invalidSettings() { return {EINVAL, "The capture settings are not usable."}; }

bool finite(double x, double y, double width, double height) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
}

// X11 coordinates are 16-bit.
bool onXScreen(const Rect& display) {
    // The far edge counts too: a display 1920 wide passes at x 30000 (edge 31920) but not at x
    // 31000 (edge 32920).
    return display.width >= 1 && display.height >= 1 && display.x >= -32768 && display.y >= -32768 &&
           display.x + display.width <= 32767 && display.y + display.height <= 32767;
}

// NV12 keeps one pair of colour samples per 2x2 block, hence the even sizes. The source rectangle
// need only be finite, since regionOf() fits it to the display.
bool usable(const CaptureSettings& settings) {
    const Rect& display = settings.display;
    const Rect& source = settings.sourceRect;
    return settings.width > 0 && settings.height > 0 && settings.width % 2 == 0 && settings.height % 2 == 0 &&
           finite(display.x, display.y, display.width, display.height) && onXScreen(display) &&
           finite(source.x, source.y, source.width, source.height);
}

// Expects a finite value and low <= high. The inner clamp keeps llround in range: 1e300 becomes
// 1e15 and then `high`, while -12.4 with a low of 0 becomes 0.
std::int64_t clampedRound(double value, std::int64_t low, std::int64_t high) {
    return std::clamp<std::int64_t>(std::llround(std::clamp(value, -1e15, 1e15)), low, high);
}

}  // namespace

// The source rectangle in root-window pixels, kept inside its display.
X11CaptureStream::Region X11CaptureStream::regionOf(const CaptureSettings& settings) {
    Region region;
    const Rect& display = settings.display;
    const std::int64_t displayWidth = std::llround(display.width);
    const std::int64_t displayHeight = std::llround(display.height);
    // The size is settled before the offset, so that displayWidth - width is never negative. On a
    // display 1920 wide at x 1920, a source at x 1800 and 400 wide has its offset cut to 1520:
    // region.x is 3440 and the right edge 3840, the display's own.
    const std::int64_t width = clampedRound(settings.sourceRect.width, 1, displayWidth);
    const std::int64_t height = clampedRound(settings.sourceRect.height, 1, displayHeight);
    region.x = static_cast<int>(std::llround(display.x) + clampedRound(settings.sourceRect.x, 0, displayWidth - width));
    region.y =
        static_cast<int>(std::llround(display.y) + clampedRound(settings.sourceRect.y, 0, displayHeight - height));
    region.width = static_cast<int>(width);
    region.height = static_cast<int>(height);
    return region;
}

Result<std::unique_ptr<CaptureStream>> X11CaptureStream::open(const std::string& displayName,
                                                              const CaptureSettings& settings,
                                                              CapturedPictureHandler onPicture,
                                                              CaptureStoppedHandler onStopped) {
    if (!usable(settings)) return invalidSettings();
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) return PlatformError{ENXIO, "Cannot open the X display."};
    std::unique_ptr<X11CaptureStream> stream(
        new X11CaptureStream(display, settings, std::move(onPicture), std::move(onStopped)));
    if (auto error = stream->checkServer()) return *error;
    stream->m_thread = std::thread([raw = stream.get()] { raw->run(); });
    return std::unique_ptr<CaptureStream>(std::move(stream));
}

X11CaptureStream::X11CaptureStream(Display* display, const CaptureSettings& settings, CapturedPictureHandler onPicture,
                                   CaptureStoppedHandler onStopped)
    : m_display(display),
      m_connection(XGetXCBConnection(display)),
      m_root(static_cast<std::uint32_t>(DefaultRootWindow(display))),
      m_onPicture(std::move(onPicture)),
      m_onStopped(std::move(onStopped)),
      m_settings(settings) {}

// The thread goes first, as it uses the segment and the connection. The display closes last,
// because the steps before it still send requests; m_connection is part of it.
X11CaptureStream::~X11CaptureStream() {
    stop();
    releaseSegment();
    if (m_damage != 0) XDamageDestroy(m_display, m_damage);
    XCloseDisplay(m_display);
}

std::optional<PlatformError> X11CaptureStream::checkServer() {
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(m_display, &eventBase, &errorBase)) {
        return PlatformError{ENOTSUP, "The X server has no XFixes extension."};
    }
    int major = 0;
    int minor = 0;
    XFixesQueryVersion(m_display, &major, &minor);
    xcb_shm_query_version_reply_t* shm =
        xcb_shm_query_version_reply(m_connection, xcb_shm_query_version(m_connection), nullptr);
    const bool hasShm = shm != nullptr;
    std::free(shm);
    if (!hasShm) return PlatformError{ENOTSUP, "The X server has no MIT-SHM extension."};
    // Pixels are read as 32-bit BGRX: a 24-bit root in 32-bit little-endian pixels.
    const Screen* screen = DefaultScreenOfDisplay(m_display);
    // The entry for the root's own depth decides: depth 24 in 32 bits per pixel passes, depth 24
    // packed in 24 bits does not.
    bool bgrx = false;
    int formatCount = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(m_display, &formatCount);
    for (int i = 0; i < formatCount; ++i) {
        if (formats[i].depth == DefaultDepthOfScreen(screen)) bgrx = formats[i].bits_per_pixel == 32;
    }
    XFree(formats);
    if (!bgrx || DefaultDepthOfScreen(screen) < 24 || ImageByteOrder(m_display) != LSBFirst) {
        return PlatformError{ENOTSUP, "The X screen's pixel format is not supported."};
    }
    // One report whenever the screen goes from unchanged to changed; taking a picture re-arms it.
    int damageErrorBase = 0;
    if (XDamageQueryExtension(m_display, &m_damageEventBase, &damageErrorBase)) {
        m_damage = XDamageCreate(m_display, m_root, XDamageReportNonEmpty);
    } else {
        // The negative base makes takeDamage() report a change each round; m_damage stays 0, so
        // captureOne() skips the subtract.
        m_damageEventBase = -1;
    }
    return std::nullopt;
}

// Refused settings leave the current ones in force. Accepted ones wait for the thread's next
// round, which is not brought forward.
std::optional<PlatformError> X11CaptureStream::update(const CaptureSettings& settings) {
    if (!usable(settings)) return invalidSettings();
    std::lock_guard lock(m_mutex);
    m_settings = settings;
    return std::nullopt;
}

// A callback on the capture thread may call this: a thread cannot join itself, so there it just
// sets the flag and the loop ends at its next wait.
void X11CaptureStream::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void X11CaptureStream::run() {
    pthread_setname_np(pthread_self(), "screen.capture");
    // The first picture is due at once. With an interval of 40 ms, a round due at 100 and done by
    // 110 puts the next at 140; one done at 200 puts it at 200.
    Clock::time_point due = Clock::now();
    for (;;) {
        CaptureSettings settings;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_until(lock, due, [&] { return m_stopping; });
            if (m_stopping) return;
            settings = m_settings;
        }
        if (auto error = captureOne(settings)) {
            m_onStopped(*error);
            return;
        }
        // At most one picture per interval; a late one does not make the next ones come sooner.
        due = std::max(due + settings.frameInterval(), Clock::now());
    }
}

// m_damaged outlives the call: the server sends no second report until the first is subtracted, so
// a change seen in a round that finds no free picture must be remembered.
bool X11CaptureStream::takeDamage() {
    if (m_damageEventBase < 0) return true;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == m_damageEventBase + XDamageNotify) m_damaged = true;
    }
    if (xcb_connection_has_error(m_connection)) return true;  // the grab reports it
    return m_damaged;
}

std::optional<PlatformError> X11CaptureStream::captureOne(const CaptureSettings& settings) {
    const bool damaged = takeDamage();
    using CursorImage = std::unique_ptr<XFixesCursorImage, decltype(&XFree)>;
    // Read before the test for changes, which compares its place and serial. When hidden, these
    // count as 0 and its moves bring no pictures.
    const CursorImage cursor(settings.showsCursor ? XFixesGetCursorImage(m_display) : nullptr, &XFree);
    const Shown shown{settings, cursor ? cursor->x : 0, cursor ? cursor->y : 0, cursor ? cursor->cursor_serial : 0};
    if (!damaged && m_shown == shown) return std::nullopt;  // nothing new to show
    fitPicturePool(m_pool, settings);
    std::shared_ptr<Nv12Picture> picture = m_pool->acquire();
    // m_damaged and m_shown stay as they are, so the next round tries again for the same change.
    if (!picture) return std::nullopt;  // every buffer is still downstream: skip this one
    if (m_damage != 0) {
        // Before the grab: what changes while it runs is reported again.
        XDamageSubtract(m_display, m_damage, 0, 0);
        XFlush(m_display);
        m_damaged = false;
    }
    const Region pixels = regionOf(settings);
    const auto timestamp = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch());
    if (auto error = grab(pixels)) return error;
    if (cursor) {
        // XFixes hands out 32-bit pixels in longs.
        m_cursorPixels.assign(cursor->pixels,
                              cursor->pixels + static_cast<std::size_t>(cursor->width) * cursor->height);
        // The hot spot sits at the cursor's position, so the image starts up and left of it: x
        // 1922 with a hot spot of 4, in a region from x 1920, gives -2, partly outside the
        // picture.
        drawCursor(m_shmAddress, pixels.width, pixels.height, pixels.width * 4,
                   CursorPicture{cursor->x - cursor->xhot - pixels.x, cursor->y - cursor->yhot - pixels.y,
                                 cursor->width, cursor->height, m_cursorPixels});
    }
    if (!m_converter.convert(m_shmAddress, pixels.width, pixels.height, pixels.width * 4, *picture)) {
        return std::nullopt;
    }
    m_shown = shown;
    m_onPicture(TimedPicture{std::move(picture), timestamp, settings.frameInterval()});
    return std::nullopt;
}

std::optional<PlatformError> X11CaptureStream::grab(const Region& region) {
    // Four bytes per pixel, multiplied as size_t because the largest regions would overflow an
    // int; 1920x1080 takes 8294400 bytes.
    if (auto error = ensureSegment(static_cast<std::size_t>(region.width) * region.height * 4)) return error;
    xcb_generic_error_t* error = nullptr;
    // Waits for the reply, which the server sends after writing the pixels, so the segment can be
    // read on return.
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
        m_connection,
        xcb_shm_get_image(m_connection, m_root, static_cast<std::int16_t>(region.x),
                          static_cast<std::int16_t>(region.y), static_cast<std::uint16_t>(region.width),
                          static_cast<std::uint16_t>(region.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0),
        &error);
    std::free(reply);
    if (error) {
        std::free(error);
        return PlatformError{ENODEV, "The captured display is no longer available."};
    }
    if (!reply || xcb_connection_has_error(m_connection)) {
        return PlatformError{EPIPE, "The connection to the X server was lost."};
    }
    return std::nullopt;
}

std::optional<PlatformError> X11CaptureStream::ensureSegment(std::size_t bytes) {
    if (m_shmAddress && bytes <= m_shmSize) return std::nullopt;
    releaseSegment();
    m_shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_shmId < 0) return PlatformError{errno, "Cannot create shared memory for the capture."};
    void* address = shmat(m_shmId, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        // Saved first, as shmctl may change errno.
        const int code = errno;
        shmctl(m_shmId, IPC_RMID, nullptr);
        m_shmId = -1;
        return PlatformError{code, "Cannot map shared memory for the capture."};
    }
    m_shmAddress = static_cast<std::uint8_t*>(address);
    m_shmSize = bytes;
    m_segment = xcb_generate_id(m_connection);
    // Waits until the server has attached or refused, so that the mark for removal comes after its
    // attach.
    xcb_generic_error_t* error =
        xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, m_segment, m_shmId, 0));
    // Marked for removal now: it goes away once both sides have let go of it.
    shmctl(m_shmId, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        // The server did not attach it, so releaseSegment() must not ask for a detach.
        m_segment = 0;
        releaseSegment();
        return PlatformError{EACCES, "The X server cannot share memory with the capture."};
    }
    return std::nullopt;
}

// Works from a half-built state and may be repeated, since each part is undone only if present.
// The flush keeps the detach from lingering in XCB's buffer.
void X11CaptureStream::releaseSegment() {
    if (m_segment != 0) {
        xcb_shm_detach(m_connection, m_segment);
        xcb_flush(m_connection);
        m_segment = 0;
    }
    if (m_shmAddress) shmdt(m_shmAddress);
    m_shmAddress = nullptr;
    m_shmSize = 0;
    m_shmId = -1;
}

}  // namespace ravu::platform
