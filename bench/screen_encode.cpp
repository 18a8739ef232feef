// Capture-to-packet cost of one 1920x1080 desktop picture: BGRX to NV12 ("convert", done on the
// capture thread) and H.264 through our encoder until its AVCC frame is handed out ("encode"),
// beside the same pictures through a plain sws_scale + libavcodec/libx264 loop with the same
// encoder settings. The ratio printed at the end is our cost over the plain loop's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <vector>

#include "companion/screen/ScreenStreamGeometry.h"
#include "platform/video/H264Encoder.h"
#include "platform/video/PictureConverter.h"
#include "platform/video/PicturePool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPictures = 30;  // one second of desktop at 30 pictures a second
constexpr int kStride = kWidth * 4;

using Clock = std::chrono::steady_clock;

// A desktop: a soft background, text-like rows in two windows, and a window that moves.
std::vector<std::vector<std::uint8_t>> desktopPictures() {
    std::mt19937 random(3);
    std::vector<std::uint8_t> background(static_cast<std::size_t>(kStride) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* pixel = &background[static_cast<std::size_t>(y) * kStride + x * 4];
            pixel[0] = static_cast<std::uint8_t>(120 + y / 12);
            pixel[1] = static_cast<std::uint8_t>(80 + x / 20);
            pixel[2] = 60;
            const bool inWindow = (x > 100 && x < 900 && y > 80 && y < 1000) || (x > 1000 && x < 1800 && y > 150);
            if (inWindow) {
                const bool ink = (y % 18) < 11 && (random() % 3 == 0);
                pixel[0] = pixel[1] = pixel[2] = ink ? 30 : 245;
            }
        }
    }
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int i = 0; i < kPictures; ++i) {
        auto picture = background;
        const int left = 200 + i * 20;
        for (int y = 300 + i * 6; y < 700 + i * 6; ++y) {
            for (int x = left; x < left + 600; ++x) {
                std::uint8_t* pixel = &picture[static_cast<std::size_t>(y) * kStride + x * 4];
                pixel[0] = static_cast<std::uint8_t>(x * 3);
                pixel[1] = static_cast<std::uint8_t>(y * 2);
                pixel[2] = 200;
            }
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

const std::vector<std::vector<std::uint8_t>>& pictures() {
    static const auto all = desktopPictures();
    return all;
}

double g_oursSeconds = 0;
double g_referenceSeconds = 0;

// Converting and encoding time, summed over a loop's pictures.
struct PhaseTimes {
    double convertSeconds = 0;
    double encodeSeconds = 0;

    void add(Clock::time_point start, Clock::time_point converted, Clock::time_point done) {
        convertSeconds += std::chrono::duration<double>(converted - start).count();
        encodeSeconds += std::chrono::duration<double>(done - converted).count();
    }

    // Sets the counters both loops report; returns the seconds one picture took.
    double report(benchmark::State& state) const {
        const double n = double(state.iterations());
        state.counters["convert_ms"] = 1000 * convertSeconds / n;
        state.counters["encode_ms"] = 1000 * encodeSeconds / n;
        state.counters["fps"] = n / (convertSeconds + encodeSeconds);
        return (convertSeconds + encodeSeconds) / n;
    }
};

void BM_CaptureToPacket(benchmark::State& state) {
    const auto settings = ravu::encoderSettingsFor(kWidth, kHeight, 30);
    auto encoder = ravu::platform::createH264Encoder(settings);
    if (!encoder) {
        state.SkipWithError(encoder.error().description.c_str());
        return;
    }
    ravu::platform::PictureConverter converter;
    ravu::platform::PicturePool pool(kWidth, kHeight, 3);
    std::mutex mutex;
    std::condition_variable delivered;
    std::size_t frames = 0;
    std::size_t bytes = 0;
    PhaseTimes times;
    std::int64_t index = 0;
    for (auto _ : state) {
        const auto& source = pictures()[static_cast<std::size_t>(index % kPictures)];
        const auto start = Clock::now();
        auto picture = pool.acquire();
        converter.convert(source.data(), kWidth, kHeight, kStride, *picture);
        const auto converted = Clock::now();
        const std::size_t before = frames;
        encoder.value()->encode({std::move(picture), std::chrono::microseconds(index * 33'333), {}}, false,
                                [&](ravu::platform::EncodedVideoFrame frame) {
                                    std::lock_guard lock(mutex);
                                    ++frames;
                                    bytes += frame.avccData.size();
                                    delivered.notify_all();
                                });
        {
            std::unique_lock lock(mutex);
            delivered.wait(lock, [&] { return frames > before; });
        }
        times.add(start, converted, Clock::now());
        ++index;
    }
    g_oursSeconds = times.report(state);
    state.counters["kbit_per_s_at_30fps"] = double(bytes) * 8 * 30 / double(state.iterations()) / 1000;
}
BENCHMARK(BM_CaptureToPacket)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_PlainLibavcodecLoop(benchmark::State& state) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = kWidth;
    context->height = kHeight;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = {1, 30};
    context->framerate = {30, 1};
    context->gop_size = 60;
    context->max_b_frames = 0;
    context->bit_rate = 3'200'000;
    context->rc_max_rate = 4'000'000;
    context->rc_buffer_size = 4'000'000;
    av_opt_set(context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    av_opt_set(context->priv_data, "x264-params", "slices=1:sliced-threads=0:threads=1", 0);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        state.SkipWithError("libx264 does not open");
        return;
    }
    SwsContext* scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR0, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = kHeight;
    av_frame_get_buffer(frame, 64);
    AVPacket* packet = av_packet_alloc();
    PhaseTimes times;
    std::int64_t index = 0;
    for (auto _ : state) {
        const auto& source = pictures()[static_cast<std::size_t>(index % kPictures)];
        const auto start = Clock::now();
        av_frame_make_writable(frame);
        const std::uint8_t* planes[] = {source.data()};
        const int strides[] = {kStride};
        sws_scale(scaler, planes, strides, 0, kHeight, frame->data, frame->linesize);
        const auto converted = Clock::now();
        frame->pts = index;
        avcodec_send_frame(context, frame);
        while (avcodec_receive_packet(context, packet) >= 0) {
            benchmark::DoNotOptimize(packet->data);
            av_packet_unref(packet);
        }
        times.add(start, converted, Clock::now());
        ++index;
    }
    g_referenceSeconds = times.report(state);
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(scaler);
    avcodec_free_context(&context);
}
BENCHMARK(BM_PlainLibavcodecLoop)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_oursSeconds > 0 && g_referenceSeconds > 0) {
        std::printf("capture-to-packet / plain loop: %.2f\n", g_oursSeconds / g_referenceSeconds);
    }
    return 0;
}
