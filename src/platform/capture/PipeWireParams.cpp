/*
 * Serialises the capture's offers into SPA pods inside one fixed 2048-byte buffer. Each building
 * call starts at m_used and then advances it by the bytes written, so earlier pods stay intact.
 * The returned pointers lead into the object, so it must stay in place while they are in use, and
 * no call gives space back. The modifier test stands apart and touches no state.
 */
#include "platform/capture/PipeWireParams.h"

// SPA's builder macros are C: compound literals and designated initializers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>
#include <spa/param/buffers.h>
#include <spa/param/format.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>

namespace ravu::platform {

namespace {

// Room for a cursor picture of up to 256 x 256 pixels beside its position.
constexpr int cursorMetaSize(int side) {
    // Four bytes per pixel: a side of 64 adds 16384 bytes to the two headers, a side of 256 adds
    // 262144.
    return static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + side * side * 4;
}

}  // namespace

const spa_pod* PipeWireParams::enumFormat(int width, int height, int maxFramesPerSecond) {
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, m_buffer + m_used, static_cast<std::uint32_t>(sizeof(m_buffer) - m_used));
    spa_rectangle preferred =
        SPA_RECTANGLE(static_cast<std::uint32_t>(std::max(width, 1)), static_cast<std::uint32_t>(std::max(height, 1)));
    spa_rectangle smallest = SPA_RECTANGLE(1, 1);
    spa_rectangle largest = SPA_RECTANGLE(16384, 16384);
    // The preferred rate is also the upper bound. An input of 0 or less becomes 1, which gives a
    // range from 0/1 to 1/1.
    spa_fraction rate = SPA_FRACTION(static_cast<std::uint32_t>(std::max(maxFramesPerSecond, 1)), 1);
    spa_fraction slowest = SPA_FRACTION(0, 1);
    spa_fraction fastest = SPA_FRACTION(static_cast<std::uint32_t>(std::max(maxFramesPerSecond, 1)), 1);
    // The enum's 3 counts the default, BGRx, and then the two alternatives. No modifier property
    // is offered, which keeps DMA-BUF out of the negotiation.
    auto* pod = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&preferred, &smallest, &largest),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &slowest, &fastest)));
    m_used += builder.state.offset;
    return pod;
}

std::vector<const spa_pod*> PipeWireParams::bufferParams() {
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, m_buffer + m_used, static_cast<std::uint32_t>(sizeof(m_buffer) - m_used));
    std::vector<const spa_pod*> params;
    // The range reads default, minimum, maximum: 8 buffers, no fewer than 2, no more than 16.
    // dataType is a bit mask of the accepted memory kinds; DMA-BUF is refused by leaving its bit
    // out.
    params.push_back(static_cast<const spa_pod*>(
        spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
                                   SPA_POD_CHOICE_RANGE_Int(8, 2, 16), SPA_PARAM_BUFFERS_dataType,
                                   SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr)))));
    params.push_back(static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header)))));
    // Default, minimum and maximum again, so the producer may settle on any cursor side from 1 to
    // 256 pixels, with 64 preferred.
    params.push_back(static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
        SPA_PARAM_META_size, SPA_POD_CHOICE_RANGE_Int(cursorMetaSize(64), cursorMetaSize(1), cursorMetaSize(256)))));
    // The three pods share one builder, so its offset already covers them all.
    m_used += builder.state.offset;
    return params;
}

bool PipeWireParams::offersGpuBuffersOnly(const spa_pod* format) {
    // Only the presence of the property counts; its value is not read.
    return spa_pod_find_prop(format, nullptr, SPA_FORMAT_VIDEO_modifier) != nullptr;
}

}  // namespace ravu::platform

#pragma GCC diagnostic pop
