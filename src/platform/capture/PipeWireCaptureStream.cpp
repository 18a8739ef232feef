/*
 * Turns a desktop's PipeWire screen stream into NV12 pictures. open() checks the settings and
 * connect() sets up listener, timer and node watch; from then on PipeWire's callbacks drive the
 * work. onParamChanged() learns the picture size, onProcess() keeps the newest buffer in m_held
 * and reads the cursor, and deliver() crops, draws the cursor, converts and hands the result on.
 * Stream state belongs to the connection's lock and the settings to m_mutex; where both are
 * needed, the connection's lock is taken first. Failures meet in endLocked(), which reports once,
 * and stop() takes everything down.
 */
#include "platform/capture/PipeWireCaptureStream.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/Logging.h"
#include "platform/capture/CapturePicturePool.h"
#include "platform/capture/CursorOverlay.h"
#include "platform/capture/PipeWireParams.h"

namespace ravu::platform {

namespace {

using Clock = std::chrono::steady_clock;

PipeWireCaptureStream* self(void* data) { return static_cast<PipeWireCaptureStream*>(data); }

// NV12 shares one colour sample among 2x2 pixels, hence the even size. The finite checks matter
// because regionOf() casts to int, which is undefined for NaN. A source rectangle that reaches
// outside the display passes here and is clamped there.
bool usable(const CaptureSettings& settings) {
    return settings.width > 0 && settings.height > 0 && settings.width % 2 == 0 && settings.height % 2 == 0 &&
           std::isfinite(settings.sourceRect.x) && std::isfinite(settings.sourceRect.y) &&
           std::isfinite(settings.sourceRect.width) && std::isfinite(settings.sourceRect.height) &&
           settings.display.width >= 1 && settings.display.height >= 1;
}

// The source rectangle, given in the display's pixels, in the stream's pixels, inside the picture.
struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// On a display 1920 wide with a stream 3840 wide the scale is 2, so a source at x 100 with width
// 960 becomes x 200 and width 1920.
Region regionOf(const CaptureSettings& settings, int frameWidth, int frameHeight) {
    const double scaleX = frameWidth / settings.display.width;
    const double scaleY = frameHeight / settings.display.height;
    const auto fit = [](double value, int low, int high) {
        return static_cast<int>(std::clamp<double>(std::round(value), low, high));
    };
    Region region;
    // The size is settled before the position: it is at least 1 and at most the frame, so the
    // upper bound for x and y below cannot be negative, and the region cannot reach past the
    // frame.
    region.width = fit(settings.sourceRect.width * scaleX, 1, frameWidth);
    region.height = fit(settings.sourceRect.height * scaleY, 1, frameHeight);
    region.x = fit(settings.sourceRect.x * scaleX, 0, frameWidth - region.width);
    region.y = fit(settings.sourceRect.y * scaleY, 0, frameHeight - region.height);
    return region;
}

}  // namespace

// PipeWire keeps pointers to both members, so they sit on the heap and must stay until stop() has
// removed the hook.
struct PipeWireCaptureStream::Listener {
    spa_hook hook{};
    pw_stream_events events{};
};

Result<std::unique_ptr<PipeWireCaptureStream>> PipeWireCaptureStream::open(Target target,
                                                                           const CaptureSettings& settings,
                                                                           CapturedPictureHandler onPicture,
                                                                           CaptureStoppedHandler onStopped,
                                                                           PointerWhereabouts* pointer) {
    if (!usable(settings)) return PlatformError{EINVAL, "The capture settings are not usable."};
    if (!target.connection || target.connection->isBroken()) {
        return PlatformError{EPIPE, "The connection to the desktop's PipeWire was lost."};
    }
    std::unique_ptr<PipeWireCaptureStream> stream(
        new PipeWireCaptureStream(std::move(target), settings, std::move(onPicture), std::move(onStopped), pointer));
    // A connect() that fails halfway needs no cleanup of its own: the stream's destructor calls
    // stop(), which releases whatever was already created.
    if (auto error = stream->connect()) return *error;
    return stream;
}

PipeWireCaptureStream::PipeWireCaptureStream(Target target, const CaptureSettings& settings,
                                             CapturedPictureHandler onPicture, CaptureStoppedHandler onStopped,
                                             PointerWhereabouts* pointer)
    : m_target(std::move(target)),
      m_onPicture(std::move(onPicture)),
      m_onStopped(std::move(onStopped)),
      m_pointer(pointer),
      m_settings(settings) {}

PipeWireCaptureStream::~PipeWireCaptureStream() { stop(); }

std::optional<PlatformError> PipeWireCaptureStream::connect() {
    PipeWireConnection::Lock lock(*m_target.connection);
    m_stream = pw_stream_new(m_target.connection->core(), "ravu-screen",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                               PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!m_stream) return PlatformError{errno, "Cannot create a PipeWire stream."};
    m_listener = std::make_unique<Listener>();
    m_listener->events.version = PW_VERSION_STREAM_EVENTS;
    m_listener->events.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char* error) {
        self(data)->onStateChanged(state, error);
    };
    m_listener->events.param_changed = [](void* data, std::uint32_t id, const spa_pod* param) {
        self(data)->onParamChanged(id, param);
    };
    m_listener->events.process = [](void* data) { self(data)->onProcess(); };
    // The buffers go when the link goes (the desktop ended the stream): the held one with them.
    m_listener->events.remove_buffer = [](void* data, pw_buffer* buffer) {
        if (self(data)->m_held == buffer) self(data)->m_held = nullptr;
    };
    pw_stream_add_listener(m_stream, &m_listener->hook, &m_listener->events, this);
    // Created unarmed; deliver() sets it when a picture comes too early. It fires on the loop's
    // thread, like the stream's callbacks.
    m_timer = pw_loop_add_timer(
        pw_thread_loop_get_loop(m_target.connection->loop()), [](void* data, std::uint64_t) { self(data)->onTimer(); },
        this);

    CaptureSettings settings;
    {
        std::lock_guard guard(m_mutex);
        settings = m_settings;
    }
    PipeWireParams params;
    // The size offered is the display's, not the output size; scaling happens in deliver(). The
    // offer is made only here, so a later update() does not renegotiate the stream.
    const spa_pod* formats[] = {params.enumFormat(static_cast<int>(settings.display.width),
                                                  static_cast<int>(settings.display.height),
                                                  settings.maxFramesPerSecond)};
    // MAP_BUFFERS makes the pixels readable through data.data. Without the RT_PROCESS flag,
    // PipeWire calls onProcess() on the loop's thread rather than its realtime thread, which is
    // why the stream's state needs no lock beyond the connection's.
    const int result = pw_stream_connect(
        m_stream, PW_DIRECTION_INPUT, m_target.node,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), formats, 1);
    if (result < 0) return PlatformError{-result, "Cannot connect to the screen's PipeWire stream."};
    m_nodeWatch =
        std::make_unique<PipeWireNodeWatch>(m_target.connection->core(), m_target.node,
                                            PipeWireNodeWatch::Callbacks{[this] { refuseGpuBuffers(); },
                                                                         [this] {
                                                                             endLocked({ENODEV, kSharingStoppedText});
                                                                         }});
    return std::nullopt;
}

// Only stores the settings: the next deliver() picks them up, and nothing is sent again on account
// of the change alone.
std::optional<PlatformError> PipeWireCaptureStream::update(const CaptureSettings& settings) {
    if (!usable(settings)) return PlatformError{EINVAL, "The capture settings are not usable."};
    std::lock_guard lock(m_mutex);
    m_settings = settings;
    return std::nullopt;
}

// Can be called repeatedly, as the destructor does after an explicit stop: each resource is
// cleared once released. Setting m_ended first keeps the teardown from being reported as a
// failure.
void PipeWireCaptureStream::stop() {
    if (!m_target.connection) return;
    PipeWireConnection::Lock lock(*m_target.connection);
    m_ended = true;
    if (m_timer) pw_loop_destroy_source(pw_thread_loop_get_loop(m_target.connection->loop()), m_timer);
    m_timer = nullptr;
    m_nodeWatch.reset();
    if (m_stream) {
        // The held buffer goes back while the stream still exists. The hook is removed before the
        // destroy, so that the state changes it causes no longer reach this object.
        if (m_held) pw_stream_queue_buffer(m_stream, m_held);
        m_held = nullptr;
        spa_hook_remove(&m_listener->hook);
        pw_stream_destroy(m_stream);
        m_stream = nullptr;
    }
    m_firstPicture.notify_all();
}

void PipeWireCaptureStream::end(const PlatformError& error) {
    PipeWireConnection::Lock lock(*m_target.connection);
    endLocked(error);
}

// Once: the report, then no more pictures. The stream itself goes with stop().
void PipeWireCaptureStream::endLocked(const PlatformError& error) {
    if (m_ended) return;
    // Set before the handler runs, so that a further failure raised meanwhile is not reported
    // again. The handler is called with the connection's lock held.
    m_ended = true;
    m_firstPicture.notify_all();
    if (m_onStopped) m_onStopped(error);
}

void PipeWireCaptureStream::refuseGpuBuffers() {
    // Both the node watch and the stream's own callbacks can find this out; the check keeps the
    // warning from being logged after the capture has ended.
    if (!m_ended)
        qCWarning(lcScreenStream, "PipeWire stream of node %u: only DMA-BUF buffers are offered", m_target.node);
    endLocked({ENOTSUP, kGpuBuffersText});
}

// Only the two final states matter here; connecting, paused and streaming pass without action.
void PipeWireCaptureStream::onStateChanged(int state, const char* error) {
    if (state == PW_STREAM_STATE_ERROR) {
        qCWarning(lcScreenStream, "PipeWire stream of node %u failed: %s", m_target.node, error ? error : "");
        endLocked({EIO, std::string("The screen stream failed: ") + (error ? error : "unknown error") + "."});
    } else if (state == PW_STREAM_STATE_UNCONNECTED) {
        endLocked({ENODEV, kSharingStoppedText});
    }
}

void PipeWireCaptureStream::onParamChanged(std::uint32_t id, const spa_pod* param) {
    // PipeWire also announces other parameters, and a null format when the format is cleared; the
    // last known size then stays.
    if (id != SPA_PARAM_Format || !param) return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0) return;
    if (PipeWireParams::offersGpuBuffersOnly(param)) return refuseGpuBuffers();
    m_format = info.format;
    m_width = static_cast<int>(info.size.width);
    m_height = static_cast<int>(info.size.height);
    PipeWireParams params;
    std::vector<const spa_pod*> buffers = params.bufferParams();
    pw_stream_update_params(m_stream, buffers.data(), static_cast<std::uint32_t>(buffers.size()));
    qCInfo(lcScreenStream, "PipeWire stream of node %u: %dx%d %s", m_target.node, m_width, m_height,
           m_format == SPA_VIDEO_FORMAT_BGRA ? "BGRA" : "BGRx");
}

void PipeWireCaptureStream::onProcess() {
    // Drains the queue and gives back all but the last buffer: with three waiting, the first two
    // are returned at once and the third is used.
    pw_buffer* newest = nullptr;
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(m_stream)) {
        if (newest) pw_stream_queue_buffer(m_stream, newest);
        newest = buffer;
    }
    if (!newest || m_ended) {
        if (newest) pw_stream_queue_buffer(m_stream, newest);
        return;
    }
    spa_buffer* buffer = newest->buffer;
    // Read before the pixels are looked at, since a buffer may carry cursor news without a
    // picture.
    const bool cursorMoved = readCursor(buffer);
    const spa_data& data = buffer->datas[0];
    if (data.type == SPA_DATA_DmaBuf) {
        pw_stream_queue_buffer(m_stream, newest);
        return refuseGpuBuffers();
    }
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
    const bool corrupted = header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED) != 0;
    // An empty chunk means no new picture, and m_width stays 0 until a format has been agreed. The
    // old held buffer is returned only once its replacement is in hand, so there is a picture to
    // fall back on.
    if (data.data && data.chunk->size > 0 && !corrupted && m_width > 0) {
        if (m_held) pw_stream_queue_buffer(m_stream, m_held);
        m_held = newest;
        m_firstPicture.notify_all();
    } else {
        pw_stream_queue_buffer(m_stream, newest);  // a cursor update only, or nothing
        // The held picture is sent again with the cursor at its new place.
        if (!cursorMoved || !m_cursor.fromMetadata) return;
    }
    deliver();
}

void PipeWireCaptureStream::onTimer() {
    // Cleared first, so that deliver() can arm the timer again if it is still too early. The
    // picture sent is the one held now, not the one that started the wait.
    m_timerArmed = false;
    deliver();
}

const std::uint8_t* PipeWireCaptureStream::heldPixels(int& width, int& height, int& stride) const {
    if (!m_held) return nullptr;
    const spa_data& data = m_held->buffer->datas[0];
    width = m_width;
    height = m_height;
    // A missing stride is taken as tightly packed rows. For 1920x1080 that is 7680 bytes, so 7680
    // * 1079 + 7680 = 8294400 bytes must fit in the buffer; the last row needs no padding.
    // Anything larger than the mapped size is refused rather than read past its end.
    stride = data.chunk->stride > 0 ? data.chunk->stride : m_width * 4;
    const std::size_t needed = static_cast<std::size_t>(data.chunk->offset) +
                               static_cast<std::size_t>(stride) * (height - 1) + static_cast<std::size_t>(width) * 4;
    if (stride < width * 4 || needed > data.maxsize) return nullptr;
    return static_cast<const std::uint8_t*>(data.data) + data.chunk->offset;
}

// Converts the held picture, or waits for the end of the frame interval when the last one went
// out sooner.
void PipeWireCaptureStream::deliver() {
    if (!m_onPicture || m_ended) return;
    CaptureSettings settings;
    {
        std::lock_guard lock(m_mutex);
        settings = m_settings;
    }
    const Clock::time_point now = Clock::now();
    const Clock::time_point due = m_lastDelivery + settings.frameInterval();
    if (now < due) {
        if (!m_timerArmed && m_timer) {
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due - now);
            // Seconds and the remaining nanoseconds: 30 ms becomes 0 s and 30000000 ns. The value
            // is relative to now, and with no repeat interval the timer fires once.
            timespec value{static_cast<time_t>(wait.count() / 1'000'000'000),
                           static_cast<long>(wait.count() % 1'000'000'000)};
            pw_loop_update_timer(pw_thread_loop_get_loop(m_target.connection->loop()), m_timer, &value, nullptr, false);
            m_timerArmed = true;
        }
        return;
    }
    int width = 0;
    int height = 0;
    int stride = 0;
    const std::uint8_t* pixels = heldPixels(width, height, stride);
    if (!pixels) return;
    fitPicturePool(m_pool, settings);
    std::shared_ptr<Nv12Picture> picture = m_pool->acquire();
    if (!picture) return;  // every picture is still downstream: this one is skipped
    const Region region = regionOf(settings, width, height);
    const std::uint8_t* source = pixels + static_cast<std::size_t>(region.y) * stride + region.x * 4;
    int sourceStride = stride;
    if (m_cursor.fromMetadata && m_cursor.visible && settings.showsCursor) {
        // The desktop's memory is read-only to us: the cursor is drawn on a copy.
        const std::size_t row = static_cast<std::size_t>(region.width) * 4;
        // Only the region is copied, row by row, which also drops the stride's padding. The buffer
        // is kept between pictures to reuse its memory.
        m_scratch.resize(row * region.height);
        for (int y = 0; y < region.height; ++y) {
            std::memcpy(m_scratch.data() + row * y, source + static_cast<std::size_t>(stride) * y, row);
        }
        // Shifted into the region's coordinates: a cursor at x 250 in a region starting at 200 is
        // drawn at 50. A negative result is clipped by drawCursor().
        drawCursor(m_scratch.data(), region.width, region.height, static_cast<int>(row),
                   CursorPicture{m_cursor.x - region.x, m_cursor.y - region.y, m_cursor.width, m_cursor.height,
                                 m_cursor.argb});
        source = m_scratch.data();
        sourceStride = static_cast<int>(row);
    }
    if (!m_converter.convert(source, region.width, region.height, sourceStride, *picture)) return;
    // Set only after a successful conversion, so a skipped or failed picture does not use up the
    // frame interval.
    m_lastDelivery = now;
    const auto timestamp = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch());
    m_onPicture(TimedPicture{std::move(picture), timestamp, settings.frameInterval()});
}

// Returns the whole stream picture at the stream's size, not the source rectangle. With no wait it
// gives what is held, or nothing. The connection's lock is held during the copy, so onProcess()
// cannot give the buffer back meanwhile.
std::optional<StillPicture> PipeWireCaptureStream::stillPicture(std::chrono::milliseconds wait) {
    PipeWireConnection::Lock lock(*m_target.connection);
    const auto deadline = Clock::now() + wait;
    while (!m_held && !m_ended && Clock::now() < deadline) {
        // The loop's lock is given up while waiting, so the stream's thread can hand over a picture.
        std::unique_lock guard(m_mutex);
        pw_thread_loop_unlock(m_target.connection->loop());
        // The notifiers do not take m_mutex, so a wake-up can fall just before the wait begins;
        // the 20 ms slices bound that delay.
        m_firstPicture.wait_until(guard, std::min(deadline, Clock::now() + std::chrono::milliseconds(20)));
        // Released before the loop is locked again: the loop's thread takes m_mutex while holding
        // the loop's lock, so waiting in the opposite order could deadlock.
        guard.unlock();
        pw_thread_loop_lock(m_target.connection->loop());
    }
    int width = 0;
    int height = 0;
    int stride = 0;
    const std::uint8_t* pixels = heldPixels(width, height, stride);
    if (!pixels) return std::nullopt;
    StillPicture still{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        std::memcpy(still.bgrx.data() + static_cast<std::size_t>(y) * width * 4,
                    pixels + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(width) * 4);
    }
    if (m_cursor.fromMetadata && m_cursor.visible) {
        drawCursor(still.bgrx.data(), width, height, width * 4,
                   CursorPicture{m_cursor.x, m_cursor.y, m_cursor.width, m_cursor.height, m_cursor.argb});
    }
    return still;
}

// Cursor metadata: where the pointer is (every buffer may say), and now and then its picture,
// premultiplied RGBA or BGRA. A bitmap without pixels is a hidden cursor.
bool PipeWireCaptureStream::readCursor(spa_buffer* buffer) {
    const spa_meta* meta = spa_buffer_find_meta(buffer, SPA_META_Cursor);
    if (!meta || meta->size < sizeof(spa_meta_cursor)) return false;
    const auto* cursor = static_cast<const spa_meta_cursor*>(meta->data);
    if (!spa_meta_cursor_is_valid(cursor)) return false;
    m_cursor.fromMetadata = true;
    // Without a bitmap the message only moves the cursor, and the earlier picture and hotspot
    // remain in use.
    if (cursor->bitmap_offset >= sizeof(spa_meta_cursor) &&
        cursor->bitmap_offset + sizeof(spa_meta_bitmap) <= meta->size) {
        const auto* bitmap = SPA_PTROFF(cursor, cursor->bitmap_offset, const spa_meta_bitmap);
        if (bitmap->format != 0) readCursorBitmap(*bitmap, meta->size - cursor->bitmap_offset);
        m_cursor.hotspotX = cursor->hotspot.x;
        m_cursor.hotspotY = cursor->hotspot.y;
    }
    // The reported position is the hotspot; the picture's corner lies up and left of it by the
    // hotspot's offset.
    m_cursor.x = cursor->position.x - m_cursor.hotspotX;
    m_cursor.y = cursor->position.y - m_cursor.hotspotY;
    if (m_pointer && m_width > 0 && m_height > 0) {
        const Rect& display = m_target.display;
        // Maps the hotspot from stream pixels to the desktop: position 1000 in a stream 3840 wide,
        // on a display 1920 wide that starts at x 1920, gives 1920 + 500 = 2420.
        m_pointer->set(Point{display.x + cursor->position.x * display.width / m_width,
                             display.y + cursor->position.y * display.height / m_height});
    }
    return true;
}

void PipeWireCaptureStream::readCursorBitmap(const spa_meta_bitmap& bitmap, std::size_t available) {
    const bool rgba = bitmap.format == SPA_VIDEO_FORMAT_RGBA;
    const bool bgra = bitmap.format == SPA_VIDEO_FORMAT_BGRA;
    const int width = static_cast<int>(bitmap.size.width);
    const int height = static_cast<int>(bitmap.size.height);
    // The sizes come from another process, so they are bounded before anything is read. A huge
    // unsigned size turns negative in the cast and fails the test, and the last row must end
    // within the metadata.
    const bool fits = bitmap.offset >= sizeof(spa_meta_bitmap) && width > 0 && height > 0 && width <= 1024 &&
                      height <= 1024 && bitmap.stride >= width * 4 &&
                      bitmap.offset + static_cast<std::size_t>(bitmap.stride) * height <= available;
    m_cursor.visible = fits && (rgba || bgra);
    if (!m_cursor.visible) return;
    m_cursor.width = width;
    m_cursor.height = height;
    m_cursor.argb.resize(static_cast<std::size_t>(width) * height);
    const auto* pixels = SPA_PTROFF(&bitmap, bitmap.offset, const std::uint8_t);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(bitmap.stride) * y;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * 4;
            const std::uint32_t red = rgba ? p[0] : p[2];
            const std::uint32_t blue = rgba ? p[2] : p[0];
            // Packs the bytes as drawCursor() expects: RGBA bytes 10 20 30 FF and BGRA bytes 30 20
            // 10 FF both become FF102030.
            m_cursor.argb[static_cast<std::size_t>(y) * width + x] =
                (std::uint32_t{p[3]} << 24) | (red << 16) | (std::uint32_t{p[1]} << 8) | blue;
        }
    }
}

}  // namespace ravu::platform
