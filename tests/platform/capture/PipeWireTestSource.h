#pragma once

// A screen stream as a desktop offers one through PipeWire: BGRx pictures of one colour in shared
// memory, with the cursor beside them as metadata where asked, or an offer of GPU buffers only
// (a format with a DMA-BUF modifier, buffers of type DmaBuf). It drives its own graph: a picture
// goes out when the test shows one, as a desktop sends one when the screen changed.

// SPA's builder macros are C: compound literals and designated initializers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#pragma GCC diagnostic pop

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>

namespace ravu::testing {

class PipeWireTestSource {
public:
    struct Offer {
        int width = 64;
        int height = 48;
        bool cursorAsMetadata = false;
        bool gpuBuffersOnly = false;
    };
    // A cursor picture of one colour, `side` pixels square, its hotspot at (1, 1).
    struct Cursor {
        int x = 0;
        int y = 0;
        std::uint32_t argb = 0xFFFF0000;
        int side = 4;
    };
    static constexpr int kHotspot = 1;

    // `fd`: a connection to the daemon, taken.
    PipeWireTestSource(int fd, Offer offer) : m_offer(offer) {
        pw_init(nullptr, nullptr);
        m_loop = pw_thread_loop_new("test.source", nullptr);
        m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
        pw_thread_loop_start(m_loop);
        pw_thread_loop_lock(m_loop);
        m_core = pw_context_connect_fd(m_context, fd, nullptr, 0);
        if (m_core) connectStream();
        pw_thread_loop_unlock(m_loop);
    }
    ~PipeWireTestSource() {
        disconnect();
        pw_thread_loop_stop(m_loop);
        if (m_core) pw_core_disconnect(m_core);
        pw_context_destroy(m_context);
        pw_thread_loop_destroy(m_loop);
    }
    PipeWireTestSource(const PipeWireTestSource&) = delete;
    PipeWireTestSource& operator=(const PipeWireTestSource&) = delete;

    // The stream's node once the daemon made it, for a capture to connect to.
    std::optional<std::uint32_t> node(std::chrono::seconds timeout = std::chrono::seconds(20)) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, timeout, [this] { return m_node != SPA_ID_INVALID; });
        if (m_node == SPA_ID_INVALID) return std::nullopt;
        return m_node;
    }

    // Sends a picture of `bgrx` (and the cursor, when the offer has it as metadata) once a
    // capture is linked; false when none was linked within the timeout.
    bool show(std::uint32_t bgrx, std::optional<Cursor> cursor = std::nullopt,
              std::chrono::seconds timeout = std::chrono::seconds(20)) {
        {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_for(lock, timeout, [this] { return m_streaming; })) return false;
            m_colour = bgrx;
            m_cursor = cursor;
            m_pictureOnly = false;
        }
        trigger();
        return true;
    }
    // Sends a buffer that carries only the cursor's new position, no picture.
    void moveCursor(Cursor cursor) {
        {
            const std::lock_guard lock(m_mutex);
            m_cursor = cursor;
            m_pictureOnly = true;
        }
        trigger();
    }
    // The stream goes, as when the desktop stops sharing.
    void disconnect() {
        pw_thread_loop_lock(m_loop);
        if (m_stream) {
            spa_hook_remove(&m_hook);
            pw_stream_destroy(m_stream);
            m_stream = nullptr;
        }
        pw_thread_loop_unlock(m_loop);
    }

private:
    void connectStream() {
        m_stream = pw_stream_new(m_core, "ravu-test-screen",
                                 pw_properties_new(PW_KEY_MEDIA_CLASS, "Stream/Output/Video", PW_KEY_MEDIA_TYPE,
                                                   "Video", PW_KEY_MEDIA_CATEGORY, "Source", nullptr));
        m_events.version = PW_VERSION_STREAM_EVENTS;
        m_events.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char*) {
            auto* source = static_cast<PipeWireTestSource*>(data);
            const std::lock_guard lock(source->m_mutex);
            if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING) {
                source->m_node = pw_stream_get_node_id(source->m_stream);
            }
            source->m_streaming = state == PW_STREAM_STATE_STREAMING;
            source->m_changed.notify_all();
        };
        m_events.param_changed = [](void* data, std::uint32_t id, const spa_pod* param) {
            if (id == SPA_PARAM_Format && param) static_cast<PipeWireTestSource*>(data)->offerBuffers();
        };
        pw_stream_add_listener(m_stream, &m_hook, &m_events, this);

        std::uint8_t storage[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof storage);
        spa_rectangle size =
            SPA_RECTANGLE(static_cast<std::uint32_t>(m_offer.width), static_cast<std::uint32_t>(m_offer.height));
        spa_fraction rate = SPA_FRACTION(0, 1);
        spa_pod_frame frame;
        spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
        spa_pod_builder_add(&builder, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
                            SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
                            SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size),
                            SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate), 0);
        if (m_offer.gpuBuffersOnly) {
            // As a desktop offers GPU buffers: the modifier must be agreed on, or there is no format.
            spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_modifier,
                                 SPA_POD_PROP_FLAG_MANDATORY | SPA_POD_PROP_FLAG_DONT_FIXATE);
            spa_pod_builder_long(&builder, 0);  // DRM_FORMAT_MOD_LINEAR
        }
        const spa_pod* formats[] = {static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame))};
        pw_stream_connect(m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), formats, 1);
    }

    static constexpr int cursorMetaSize(int side) {
        return static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + side * side * 4;
    }

    void offerBuffers() {
        std::uint8_t storage[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof storage);
        const int stride = m_offer.width * 4;
        const int dataTypes = m_offer.gpuBuffersOnly ? 1 << SPA_DATA_DmaBuf : 1 << SPA_DATA_MemFd;
        const spa_pod* params[3];
        std::uint32_t count = 0;
        params[count++] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
            SPA_POD_Int(stride * m_offer.height), SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride),
            SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(dataTypes)));
        params[count++] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
        if (m_offer.cursorAsMetadata) {
            params[count++] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
                &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
                SPA_PARAM_META_size, SPA_POD_Int(cursorMetaSize(16))));
        }
        pw_stream_update_params(m_stream, params, count);
    }

    // One buffer with the picture asked for, queued as a desktop queues a new frame: a driving
    // stream's queued buffer starts a cycle of the graph.
    void trigger() {
        pw_thread_loop_lock(m_loop);
        if (m_stream) fill();
        pw_thread_loop_unlock(m_loop);
    }

    void fill() {
        pw_buffer* buffer = pw_stream_dequeue_buffer(m_stream);
        if (!buffer) return;
        const std::lock_guard lock(m_mutex);
        spa_data& data = buffer->buffer->datas[0];
        const int stride = m_offer.width * 4;
        if (m_pictureOnly || !data.data) {
            data.chunk->size = 0;
        } else {
            auto* pixels = static_cast<std::uint32_t*>(data.data);
            for (int i = 0; i < m_offer.width * m_offer.height; ++i) pixels[i] = m_colour;
            data.chunk->offset = 0;
            data.chunk->stride = stride;
            data.chunk->size = static_cast<std::uint32_t>(stride * m_offer.height);
        }
        writeCursor(buffer->buffer);
        pw_stream_queue_buffer(m_stream, buffer);
    }

    void writeCursor(spa_buffer* buffer) {
        auto* cursor = static_cast<spa_meta_cursor*>(
            spa_buffer_find_meta_data(buffer, SPA_META_Cursor, static_cast<std::size_t>(cursorMetaSize(1))));
        if (!cursor) return;
        if (!m_cursor) {
            cursor->id = 0;
            return;
        }
        cursor->id = 1;
        cursor->position = SPA_POINT(m_cursor->x, m_cursor->y);
        cursor->hotspot = SPA_POINT(kHotspot, kHotspot);
        cursor->bitmap_offset = sizeof(spa_meta_cursor);
        auto* bitmap = SPA_PTROFF(cursor, cursor->bitmap_offset, spa_meta_bitmap);
        const int side = m_cursor->side;
        bitmap->format = SPA_VIDEO_FORMAT_BGRA;
        bitmap->size = SPA_RECTANGLE(static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side));
        bitmap->stride = side * 4;
        bitmap->offset = sizeof(spa_meta_bitmap);
        auto* pixels = SPA_PTROFF(bitmap, bitmap->offset, std::uint8_t);
        for (int i = 0; i < side * side; ++i) std::memcpy(pixels + i * 4, &m_cursor->argb, 4);  // B G R A
    }

    const Offer m_offer;
    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_stream* m_stream = nullptr;
    spa_hook m_hook{};
    pw_stream_events m_events{};

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint32_t m_node = SPA_ID_INVALID;
    bool m_streaming = false;
    std::uint32_t m_colour = 0;
    std::optional<Cursor> m_cursor;
    bool m_pictureOnly = false;
};

}  // namespace ravu::testing
