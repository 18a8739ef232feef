/*
 * Opens an H.264 encoder by trying VA-API on each render node in path order and then falling back
 * to libx264. Both routes fill a codec context through applyCommonSettings(), add their own pixel
 * format and options, open it and move it into an FfmpegH264Encoder. Settings must be in place
 * before avcodec_open2(). A failed node is only logged, so the error a caller sees is the one from
 * libx264.
 */
#include <algorithm>
#include <climits>
#include <mutex>
#include <system_error>

#include "platform/Logging.h"
#include "platform/video/FfmpegH264Encoder.h"
#include "platform/video/H264Encoder.h"
#include "platform/video/PictureColour.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace ravu::platform {

namespace {

// The frame rate is a hint to rate control, which divides by it; beyond this it tells nothing.
constexpr std::int64_t kHighestFrameRateHint = 1000;

// Narrows to int without wrapping: with a lowest of 1, 0 becomes 1 and 3000000000 becomes INT_MAX.
int clampToInt(std::int64_t value, int lowest) {
    return static_cast<int>(std::clamp<std::int64_t>(value, lowest, INT_MAX));
}

void applyCommonSettings(AVCodecContext& context, const H264EncoderSettings& settings,
                         const H264EncoderOptions& options) {
    if (options.parameterSetsInStreamHeader) context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    context.width = settings.width;
    context.height = settings.height;
    // encode() passes timestamps in microseconds straight through as presentation times, so the
    // two have to change together.
    context.time_base = AVRational{1, 1'000'000};  // pictures carry microseconds
    context.framerate = AVRational{clampToInt(std::min(settings.expectedFrameRate, kHighestFrameRateHint), 1), 1};
    context.gop_size = clampToInt(settings.maxKeyFrameInterval, 1);
    // Without B-frames packets leave in picture order, which drainPackets() relies on when it
    // drops older pending handlers.
    context.max_b_frames = 0;
    context.bit_rate = settings.averageBitRate;
    // A window of zero seconds would divide by zero below, so it counts as one.
    const std::int64_t windowSeconds = std::max<std::int64_t>(settings.dataRateLimitWindow.count(), 1);
    // Bytes per window become bits per second: 500000 bytes over 1 second give 4000000, above the
    // default average of 3200000.
    context.rc_max_rate = settings.dataRateLimitBytes * 8 / windowSeconds;
    // The buffer holds a whole window's allowance in bits, so it is not divided by the window's
    // length.
    context.rc_buffer_size = clampToInt(settings.dataRateLimitBytes * 8, 1);
    context.profile = FF_PROFILE_H264_HIGH;
    describePictureColour(context);
}

PlatformError avFailure(int code, const std::string& what) { return {code, what + ": " + describeAvError(code)}; }

Result<std::unique_ptr<H264Encoder>> openX264(const H264EncoderSettings& settings, const H264EncoderOptions& options) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return PlatformError{AVERROR_ENCODER_NOT_FOUND, "libavcodec has no libx264 encoder"};
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) return PlatformError{AVERROR(ENOMEM), "no memory for an encoder"};
    applyCommonSettings(*context, settings, options);
    // Matches the frames wrapPicture() makes, which reach this encoder without an upload.
    context->pix_fmt = AV_PIX_FMT_NV12;
    av_opt_set(context->priv_data, "preset", "ultrafast", 0);
    // Turns off lookahead and frame delay, so a picture's packet can be drained in the same
    // encode() call.
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    av_opt_set(context->priv_data, "forced-idr", "1", 0);  // a requested key frame is an IDR frame
    // One slice per frame, so slice threads would have nothing to share.
    av_opt_set(context->priv_data, "x264-params", "slices=1:sliced-threads=0:threads=1", 0);
    if (const int rc = avcodec_open2(context.get(), codec, nullptr); rc < 0) return avFailure(rc, "libx264");
    return std::unique_ptr<H264Encoder>(
        std::make_unique<FfmpegH264Encoder>("libx264", std::move(context), nullptr, settings));
}

// Builds up in dependency order: device, surface pool, then codec context. Each is owned as soon
// as it exists, so a failure at any step releases the earlier ones and the caller can go on to the
// next node.
Result<std::unique_ptr<H264Encoder>> openVaapi(const H264EncoderSettings& settings, const H264EncoderOptions& options,
                                               const std::filesystem::path& renderNode) {
    const AVCodec* codec = avcodec_find_encoder_by_name(kVaapiEncoderName);
    if (!codec) return PlatformError{AVERROR_ENCODER_NOT_FOUND, "libavcodec has no h264_vaapi encoder"};
    AVBufferRef* rawDevice = nullptr;
    if (const int rc = av_hwdevice_ctx_create(&rawDevice, AV_HWDEVICE_TYPE_VAAPI, renderNode.c_str(), nullptr, 0);
        rc < 0) {
        return avFailure(rc, renderNode.string());
    }
    // The surface pool takes its own reference to the device, so this one may end with the
    // function.
    const BufferRefPtr device(rawDevice);
    BufferRefPtr surfaces(av_hwframe_ctx_alloc(device.get()));
    if (!surfaces) return PlatformError{AVERROR(ENOMEM), "no memory for VA-API surfaces"};
    auto* pool = reinterpret_cast<AVHWFramesContext*>(surfaces->data);
    // The pool's fields have to be set before av_hwframe_ctx_init(), which allocates from them.
    // Surfaces are opaque VA-API ones outside and NV12 inside, the layout that uploadToHardware()
    // copies from.
    pool->format = AV_PIX_FMT_VAAPI;
    pool->sw_format = AV_PIX_FMT_NV12;
    pool->width = settings.width;
    pool->height = settings.height;
    pool->initial_pool_size = 8;
    if (const int rc = av_hwframe_ctx_init(surfaces.get()); rc < 0) return avFailure(rc, "VA-API surfaces");

    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) return PlatformError{AVERROR(ENOMEM), "no memory for an encoder"};
    applyCommonSettings(*context, settings, options);
    context->pix_fmt = AV_PIX_FMT_VAAPI;
    // The codec context gets a reference of its own, because `surfaces` moves into the encoder,
    // which draws its upload surfaces from the same pool.
    context->hw_frames_ctx = av_buffer_ref(surfaces.get());
    if (!context->hw_frames_ctx) return PlatformError{AVERROR(ENOMEM), "no memory for VA-API surfaces"};
    av_opt_set_int(context->priv_data, "async_depth", 1, 0);  // each frame out before the next goes in
    if (const int rc = avcodec_open2(context.get(), codec, nullptr); rc < 0) return avFailure(rc, kVaapiEncoderName);
    return std::unique_ptr<H264Encoder>(
        std::make_unique<FfmpegH264Encoder>(kVaapiEncoderName, std::move(context), std::move(surfaces), settings));
}

std::vector<std::filesystem::path> renderNodes(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> nodes;
    std::error_code error;
    // A directory that cannot be opened sets `error` and gives an empty range, so a system without
    // one goes straight to libx264.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        if (entry.path().filename().string().starts_with("renderD")) nodes.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the choice repeatable, with renderD128 tried
    // before renderD129.
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

}  // namespace

Result<std::unique_ptr<H264Encoder>> createH264Encoder(const H264EncoderSettings& settings,
                                                       const H264EncoderOptions& options) {
    // libavcodec prints every stream's statistics at info level on stderr; keep its warnings.
    static std::once_flag quiet;
    // The log level is global to the process, so it is set once, before the first encoder is
    // opened.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_WARNING); });
    for (const auto& node : renderNodes(options.renderNodeDirectory)) {
        auto hardware = openVaapi(settings, options, node);
        if (hardware) {
            qCInfo(lcScreenStream, "H.264 through VA-API on %s", node.c_str());
            return hardware;
        }
        // Not a failure for the caller yet: the next node, or libx264, may still open.
        qCInfo(lcScreenStream, "VA-API unusable: %s", hardware.error().description.c_str());
    }
    auto software = openX264(settings, options);
    if (software) {
        qCDebug(lcScreenStream, "H.264 through libx264");
    } else {
        qCWarning(lcScreenStream, "no H.264 encoder: %s", software.error().description.c_str());
    }
    return software;
}

}  // namespace ravu::platform
