#include "companion/voice/whisper/AudioResampler.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>

#include "core/audio/RavuAudioUtilities.h"
#include "platform/video/FfmpegHandles.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace ravu {
namespace {

struct ResamplerDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;

platform::PlatformError resamplingError(int code) {
    return platform::PlatformError{code, "Audio could not be resampled: " + platform::describeAvError(code)};
}

platform::Result<ResamplerPtr> makeResampler(int fromRate, int toRate) {
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* raw = nullptr;
    int status =
        swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, toRate, &mono, AV_SAMPLE_FMT_FLT, fromRate, 0, nullptr);
    ResamplerPtr resampler(raw);
    if (status >= 0) status = swr_init(resampler.get());
    if (status < 0) return resamplingError(status);
    return resampler;
}

// Converts `count` samples at `input` (none: drains the filter) onto the end of `output`.
int convertInto(SwrContext* resampler, std::vector<float>& output, const float* input, int count) {
    const int room = swr_get_out_samples(resampler, count);
    if (room < 0) return room;
    const std::size_t start = output.size();
    output.resize(start + static_cast<std::size_t>(room));
    auto* out = reinterpret_cast<std::uint8_t*>(output.data() + start);
    const auto* in = reinterpret_cast<const std::uint8_t*>(input);
    const int written = swr_convert(resampler, &out, room, input ? &in : nullptr, count);
    output.resize(start + static_cast<std::size_t>(written > 0 ? written : 0));
    return written;
}

}  // namespace

platform::Result<std::vector<float>> resampleMono(std::span<const float> samples, int fromRate, int toRate) {
    if (!RavuAudioUtilities::isUsableSampleRate(fromRate) || !RavuAudioUtilities::isUsableSampleRate(toRate) ||
        samples.size() > static_cast<std::size_t>(INT_MAX)) {
        return platform::PlatformError{EINVAL, "Audio could not be resampled: unusable sample rate or length"};
    }
    if (fromRate == toRate) return std::vector<float>(samples.begin(), samples.end());
    auto resampler = makeResampler(fromRate, toRate);
    if (!resampler) return resampler.error();
    std::vector<float> output;
    output.reserve(static_cast<std::size_t>(av_rescale(static_cast<std::int64_t>(samples.size()), toRate, fromRate)) +
                   64);
    int status = convertInto(resampler.value().get(), output, samples.data(), static_cast<int>(samples.size()));
    if (status >= 0) {
        do status = convertInto(resampler.value().get(), output, nullptr, 0);  // the filter's tail
        while (status > 0);
    }
    if (status < 0) return resamplingError(status);
    return output;
}

}  // namespace ravu
