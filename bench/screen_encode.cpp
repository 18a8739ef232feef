// One 1920x1080 desktop picture on its way to an H.264 packet, beside the plain libraries doing the
// same work: BGRX to NV12 (BT.601 video range, one thread) through our converter and through
// libyuv itself; then converted and encoded through our encoder (libx264 behind our output thread
// and packetizer) and through a plain libyuv + libavcodec/libx264 loop with the same settings,
// colour description and threads. Times are per picture, in wall time and in the CPU time of the
// whole process.
#include <libyuv/convert_from_argb.h>

#include <condition_variable>
#include <mutex>

#include "DesktopPictures.h"
#include "RatioReporter.h"
#include "companion/screen/ScreenStreamGeometry.h"
#include "platform/video/H264Encoder.h"
#include "platform/video/PictureColour.h"
#include "platform/video/PictureConverter.h"
#include "platform/video/PicturePool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace {

using namespace ravu::bench;
using ravu::platform::Nv12Picture;

constexpr int kPictures = 30;  // one second of desktop at 30 pictures a second

// The pictures are built on the first call and kept for every benchmark after it. Indexes wrap, so
// 31 gives picture 1 again; a negative index would fall outside the set.
const std::vector<std::uint8_t>& pictureAt(std::int64_t index) {
    static const auto all = desktopPictures(kPictures);
    return all[static_cast<std::size_t>(index % kPictures)];
}

// libyuv names ARGB after the little-endian word, which lies in memory as B, G, R, A, so BGRX
// bytes fit without swapping.
void convertPlainly(const std::uint8_t* bgrx, Nv12Picture& out) {
    libyuv::ARGBToNV12(bgrx, kDesktopStride, out.luma(), out.lumaStride(), out.chroma(), out.chromaStride(),
                       kDesktopWidth, kDesktopHeight);
}

void convertThroughOurs(benchmark::State& state) {
    ravu::platform::PictureConverter converter;
    Nv12Picture out(kDesktopWidth, kDesktopHeight);
    std::int64_t index = 0;
    for (auto _ : state) {
        if (!converter.convert(pictureAt(index++).data(), kDesktopWidth, kDesktopHeight, kDesktopStride, out)) {
            state.SkipWithError("the converter refused the picture");
            return;
        }
    }
}

void convertThroughLibyuv(benchmark::State& state) {
    Nv12Picture out(kDesktopWidth, kDesktopHeight);
    std::int64_t index = 0;
    for (auto _ : state) convertPlainly(pictureAt(index++).data(), out);
}

void toPacketThroughOurs(benchmark::State& state) {
    // Both encoders take their rates and key frame interval from encoderSettingsFor with the same
    // arguments; changing one call alone would make the comparison uneven.
    auto encoder = ravu::platform::createH264Encoder(ravu::encoderSettingsFor(kDesktopWidth, kDesktopHeight, 30));
    if (!encoder) {
        state.SkipWithError(encoder.error().description.c_str());
        return;
    }
    ravu::platform::PictureConverter converter;
    ravu::platform::PicturePool pool(kDesktopWidth, kDesktopHeight, 3);
    std::mutex mutex;
    std::condition_variable delivered;
    std::size_t frames = 0;
    std::int64_t index = 0;
    for (auto _ : state) {
        auto picture = pool.acquire();
        // A new picture is taken each turn because the previous one was moved into the encoder.
        converter.convert(pictureAt(index).data(), kDesktopWidth, kDesktopHeight, kDesktopStride, *picture);
        // Read without the lock, which relies on no callback being due: the previous turn ended
        // only once its frame had been counted.
        const std::size_t before = frames;
        encoder.value()->encode({std::move(picture), std::chrono::microseconds(index * 33'333), {}}, false,
                                [&](ravu::platform::EncodedVideoFrame) {
                                    std::lock_guard lock(mutex);
                                    ++frames;
                                    delivered.notify_all();
                                });
        std::unique_lock lock(mutex);
        // Waiting here keeps one picture in flight, so a turn covers the whole way to the packet.
        // The predicate also covers a callback that ran before the wait began.
        delivered.wait(lock, [&] { return frames > before; });
        ++index;
    }
}

// The settings of our libx264 encoder (ScreenStreamGeometry, H264EncoderFactory), written out.
AVCodecContext* openPlainX264() {
    // Asked for by name, since a lookup by codec id could give another H.264 encoder. The caller
    // owns the context returned, and gets null on any failure.
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context) return nullptr;
    const auto settings = ravu::encoderSettingsFor(kDesktopWidth, kDesktopHeight, 30);
    context->width = kDesktopWidth;
    context->height = kDesktopHeight;
    context->pix_fmt = AV_PIX_FMT_NV12;
    // Ticks are microseconds, the unit the pts values are counted in.
    context->time_base = {1, 1'000'000};
    context->framerate = {30, 1};
    context->gop_size = static_cast<int>(settings.maxKeyFrameInterval);
    context->max_b_frames = 0;
    context->bit_rate = settings.averageBitRate;
    // Bytes become bits: a limit of 250,000 bytes gives 2,000,000 bits a second. The buffer has
    // the same size, so it holds one second at the maximum rate.
    context->rc_max_rate = settings.dataRateLimitBytes * 8;
    context->rc_buffer_size = static_cast<int>(settings.dataRateLimitBytes * 8);
    context->profile = FF_PROFILE_H264_HIGH;
    ravu::platform::describePictureColour(*context);
    av_opt_set(context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    av_opt_set(context->priv_data, "forced-idr", "1", 0);
    // The zerolatency tune turns sliced threads on; these parameters turn them off again and keep
    // x264 to one slice and one thread.
    av_opt_set(context->priv_data, "x264-params", "slices=1:sliced-threads=0:threads=1", 0);
    // Freeing also sets the pointer to null, so a failed open returns null.
    if (avcodec_open2(context, codec, nullptr) < 0) avcodec_free_context(&context);
    return context;
}

void toPacketPlainly(benchmark::State& state) {
    AVCodecContext* context = openPlainX264();
    if (!context) {
        state.SkipWithError("libx264 does not open");
        return;
    }
    Nv12Picture picture(kDesktopWidth, kDesktopHeight);
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_NV12;
    frame->width = kDesktopWidth;
    frame->height = kDesktopHeight;
    // The frame only borrows these planes and holds no buffer reference, so the picture must
    // outlive its use, and freeing the frame leaves them alone.
    frame->data[0] = picture.luma();
    frame->linesize[0] = picture.lumaStride();
    frame->data[1] = picture.chroma();
    frame->linesize[1] = picture.chromaStride();
    ravu::platform::describePictureColour(*frame);
    AVPacket* packet = av_packet_alloc();
    std::int64_t index = 0;
    for (auto _ : state) {
        convertPlainly(pictureAt(index).data(), picture);
        frame->pts = index * 33'333;
        avcodec_send_frame(context, frame);
        // Reads until the encoder has nothing more to give, so that it can accept the next
        // picture.
        while (avcodec_receive_packet(context, packet) >= 0) {
            benchmark::DoNotOptimize(packet->data);
            av_packet_unref(packet);
        }
        ++index;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
}

// Process CPU time counts the encoder's work on other threads, which the benchmark thread's own
// time would miss.
void perPicture(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

BENCHMARK(convertThroughOurs)->Name("convert/ours")->Apply(perPicture);
BENCHMARK(convertThroughLibyuv)->Name("convert/reference")->Apply(perPicture);
// A fixed 300 turns gives both encoders the same input: ten rounds of the 30 pictures, with
// timestamps from 0 to 9,966,667 microseconds.
BENCHMARK(toPacketThroughOurs)->Name("toPacket/ours")->Apply(perPicture)->Iterations(300);
BENCHMARK(toPacketPlainly)->Name("toPacket/reference")->Apply(perPicture)->Iterations(300);

}  // namespace

int main(int argc, char** argv) { return ravu::bench::runWithRatios(argc, argv); }
