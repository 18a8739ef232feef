// Dictation hot paths: conditioning an utterance, cleaning and polishing its transcript, and the
// ADPCM codec. "x_realtime" is seconds of audio handled per second of work. References: PCRE2
// running every rule's pattern of the clean-up and polish once over the same transcript (the
// searches alone, without replacing anything), and libavcodec's IMA ADPCM (WAV blocks of 1024
// bytes) coding the same audio. Conditioning has no library to compare with.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "SpeechLikeAudio.h"
#include "core/audio/ProductVocabulary.h"
#include "core/audio/RavuADPCMCodec.h"
#include "core/audio/RavuAudioUtilities.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace {

// Shared by our code and the libavcodec contexts, so both sides of a comparison treat the audio
// alike.
constexpr int kRate = 16000;
constexpr double kSeconds = 10.0;

ravu::Bytes speechLikePcm() { return ravu::bench::speechLikePcm(kSeconds, kRate); }

// Call it after the timed loop, when iterations() holds the full count. The rate divides by the
// measured time: 100 iterations of 10 s handled in 0.5 s give 2000.
void setRealTime(benchmark::State& state) {
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ConditionTenSecondsOfSpeech(benchmark::State& state) {
    const ravu::Bytes pcm = speechLikePcm();
    // Tries the same call with the same arguments as the timed loop first. If everything were
    // trimmed away, the loop would time an empty result and look very fast.
    if (ravu::RavuAudioUtilities::trimSilence(ravu::RavuAudioUtilities::pcm16ToFloatSamples(pcm), kRate, 0.0018f, 300)
            .empty()) {
        state.SkipWithError("the synthetic speech was taken for silence");
        return;
    }
    for (auto _ : state) {
        // The conversion from 16-bit samples to floats is part of the measured work.
        const std::vector<float> samples = ravu::RavuAudioUtilities::pcm16ToFloatSamples(pcm);
        benchmark::DoNotOptimize(ravu::RavuAudioUtilities::trimSilence(samples, kRate, 0.0018f, 300));
    }
    setRealTime(state);
}
BENCHMARK(BM_ConditionTenSecondsOfSpeech)->Unit(benchmark::kMillisecond);

// 60 words with fillers, a repeat, a spoken address, a layout command, a list and product names.
const std::string kTranscript =
    "um so the the meeting with the design team is at noon tomorrow, you know, and i think we should "
    "send the notes to anna dot berg at example dot com new line bullet open x code on the mac book "
    "bullet check the rover app on my iphone bullet post the build to test flight [keyboard clicking] "
    "before friday";

void BM_CleanAndPolishTranscript(benchmark::State& state) {
    for (auto _ : state) {
        // The polish works on the cleaned text, so the two steps are timed as one chain.
        const std::string cleaned = ravu::RavuAudioUtilities::cleanTranscript(kTranscript);
        benchmark::DoNotOptimize(ravu::RavuAudioUtilities::smartPolishDeterministic(cleaned));
    }
}

// Every pattern the clean-up and polish rules are written as, one pass each as the rules read.
std::vector<std::string> rulePatterns() {
    namespace vocabulary = ravu::ProductVocabulary;
    // A bare alternation without a group of its own: the patterns below put the parentheses around
    // it, and some add further endings inside the same group. Used without a group, the | would
    // split the whole pattern.
    const std::string ending = "com|io|app|ai|dev|co|org|net|edu|gov|au|uk|me|gg|sh|xyz|tech|cloud";
    // Joined with "point" in the bullet pattern's group, so that "bullet point", "bullet two" and
    // "bullet 3" all match. This is an ordinary literal, hence the doubled backslash.
    const std::string number = "one|two|three|four|five|six|seven|eight|nine|ten|\\d+";
    // The list sets how much work the reference does. The repeated-word pattern stands in it twice
    // and is searched twice; in the transcript it finds "the the". Text outside the raw literals
    // is spliced in as pattern source, so a special character there would act as one.
    return {
        R"(\[[^\]\n]{1,80}\])",
        R"(\([^)\n]{1,80}\))",
        R"(\*[^*\n]{1,60}\*)",
        "♪[^♪\n]{0,80}♪",
        "♪",
        R"(\s+)",
        R"(\b[A-Za-z]{1,6}-[ \t]+([A-Za-z]))",
        R"((?:\.{2,}|…)[ \t]*$)",
        R"([ \t]*(?:\.{2,}|…)[ \t]*)",
        R"((?i)[, \t]*\bnew paragraph\b[., \t]*)",
        R"((?i)[, \t]*\bnew line\b[., \t]*)",
        R"((?i)\b(?:uh-huh|um+|uh+|erm+|hmm+)\b[, \t]*)",
        R"((?i)^(?:like|so|well),[ \t]+)",
        R"((?i)([.!?\n][ \t]*)(?:like|so|well),[ \t]+)",
        R"((?i),[ \t]*(?:like|you know|i mean)[ \t]*,)",
        R"((?i)[ \t]+(?:you know),[ \t]+)",
        R"((?i)\b(i'm|we're|they're|it's|that's|there's|to|for|with|from|of|in|on|at|the|a|an|and|but|or|if|that|because|when|while|as)\.[ \t]+([A-Z])([a-z]))",
        R"((?i)\b([a-z']+)(?:,[ \t]*|[ \t]+)\1\b)",
        R"((?i)\b([a-z']+)(?:,[ \t]*|[ \t]+)\1\b)",
        R"((?i)\b([a-z0-9]+)[ \t]+dot[ \t]+([a-z0-9]+)[ \t]+at[ \t]+([a-z0-9-]+)[ \t]+dot[ \t]+()" + ending + R"()\b)",
        R"((?i)\b([a-z0-9._-]+)[ \t]+at[ \t]+([a-z0-9-]+)[ \t]+dot[ \t]+()" + ending + R"()\b)",
        R"((?i)\b([a-z0-9-]+)[ \t]+dot[ \t]+()" + ending + R"(|tv|so)\b)",
        R"((?i)\b([a-z0-9-]+\.(?:)" + ending + R"(|tv|so))[ \t]+(?:forward[ \t]+)?slash[ \t]+([a-z0-9_-]+))",
        R"(,[ \t]*([.?!]))",
        R"([ \t]+([,;:?!]))",
        R"([ \t]+\.(?![A-Za-z0-9]))",
        R"(([,;?!])([A-Za-z]))",
        R"(([a-z]{2,})\.([A-Z][a-z]))",
        R"([ \t]{2,})",
        R"((?i)\b(?:next[ \t]+)?bullet(?:[ \t]+(?:point|)" + number + R"())?[:.,]?[ \t]+)",
        R"((?i)\b(?:)" + std::string(vocabulary::kProductNameSoundAlikes[0]) + "|" +
            std::string(vocabulary::kProductNameSoundAlikes[1]) + R"()[ \t]+app\b)",
        R"((?i)\b(?:whisper[ \t]*flow|whispr[ \t]*flow)\b)",
        R"((?i)\btest[ \t]+flight\b)",
        R"((?i)\bmac[ \t]+mini\b)",
        R"((?i)\bmac[ \t]*book\b)",
        R"((?i)\bvision[ \t]+pro\b)",
        R"((?i)\bair[ \t]*pods\b)",
        R"((?i)\bpost[ \t]+hog\b)",
        R"((?i)\btail[ \t]+scale\b)",
        R"((?i)\bchat[ \t]*gpt\b)",
        R"((?i)\bgit[ \t]*hub\b)",
        R"((?i)\bcloud[ \t]*flare\b)",
        R"((?i)\b)" + std::string(vocabulary::kInterfaceFrameworkNameHalves[0]) + R"([ \t]*)" +
            std::string(vocabulary::kInterfaceFrameworkNameHalves[1]) + R"(\b)",
        R"((?i)\bx[ \t]*code\b)",
        R"((?i)\biphone\b)",
        R"((?i)\bipad\b)",
        R"((?i)\bipados\b)",
        R"((?i)\bmacos\b)",
        R"((?i)\bwatchos\b)",
        R"((?i)\bvisionos\b)",
        R"((?i)\bios\b)",
        R"(\bi\b)",
        R"(\bi'(m|ve|ll|d)\b)",
        R"(^(?:- |\d+\. )?)",
        R"(([.!?][ \t]+)([a-z]))",
        R"(\n{3,})",
    };
}

// Plain pointers without a destructor: the benchmark that fills the list frees both after its
// loop. The match data is sized for its own pattern's groups and reused for each search.
struct CompiledRule {
    pcre2_code* code;
    pcre2_match_data* data;
};

void BM_CleanAndPolishRulePatterns(benchmark::State& state) {
    std::vector<CompiledRule> rules;
    for (const std::string& pattern : rulePatterns()) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // UTF mode makes a class such as [^♪\n] exclude the character and not its single bytes.
        // UCP gives \b, \s and \d their Unicode meaning, and DOLLAR_ENDONLY keeps $ from matching
        // before a final newline.
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                         PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
        if (!code) {
            state.SkipWithError(("pattern does not compile: " + pattern).c_str());
            return;
        }
        // The result can be ignored: without JIT support pcre2_match falls back to the
        // interpreter, which gives the same matches more slowly.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        rules.push_back({code, pcre2_match_data_create_from_pattern(code, nullptr)});
    }
    const auto* text = reinterpret_cast<PCRE2_SPTR>(kTranscript.data());
    for (auto _ : state) {
        std::size_t matches = 0;
        for (const CompiledRule& rule : rules) {
            // The end offset itself is tried too, since a pattern may match the empty string
            // there.
            for (PCRE2_SIZE from = 0; from <= kTranscript.size();) {
                // A negative result is "no match" or an error; both end this rule's pass.
                if (pcre2_match(rule.code, text, kTranscript.size(), from, 0, rule.data, nullptr) < 0) break;
                const PCRE2_SIZE* found = pcre2_get_ovector_pointer(rule.data);
                // An empty match must move on by one, or the same place would match forever. The
                // optional list-marker pattern matches [0, 0) here, so the next search starts at
                // 1. One byte is a whole character because the transcript is ASCII; in UTF mode a
                // search may not start inside a character.
                from = found[1] > found[0] ? found[1] : found[1] + 1;
                ++matches;
            }
        }
        benchmark::DoNotOptimize(matches);
    }
    for (const CompiledRule& rule : rules) {
        pcre2_match_data_free(rule.data);
        pcre2_code_free(rule.code);
    }
}

BENCHMARK(BM_CleanAndPolishTranscript)->Name("cleanAndPolish/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CleanAndPolishRulePatterns)->Name("cleanAndPolish/reference")->Unit(benchmark::kMicrosecond);

void BM_AdpcmEncodeTenSeconds(benchmark::State& state) {
    const ravu::Bytes pcm = speechLikePcm();
    for (auto _ : state) benchmark::DoNotOptimize(ravu::RavuADPCMCodec::encode(pcm));
    setRealTime(state);
}

void BM_AdpcmDecodeTenSeconds(benchmark::State& state) {
    // Encoded once before the loop, so only the decoding is timed.
    const ravu::Bytes stream = ravu::RavuADPCMCodec::encode(speechLikePcm());
    for (auto _ : state) benchmark::DoNotOptimize(ravu::RavuADPCMCodec::decode(stream));
    setRealTime(state);
}

// libavcodec's IMA ADPCM in WAV blocks of 1024 bytes, mono 16 kHz.
AVCodecContext* openImaAdpcm(bool encoder) {
    // Gives an opened context that the caller must free, or null when the codec is absent or
    // refuses the settings.
    const AVCodec* codec =
        encoder ? avcodec_find_encoder(AV_CODEC_ID_ADPCM_IMA_WAV) : avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context) return nullptr;
    context->sample_rate = kRate;
    av_channel_layout_default(&context->ch_layout, 1);
    // Planar 16-bit samples: with one channel the single plane is just the samples in a row, so
    // the PCM can be handed over without rearranging.
    context->sample_fmt = AV_SAMPLE_FMT_S16P;
    // No WAV header is read here, so the decoder has to be told the block size and the bits per
    // sample. A mono block has a 4-byte header that holds the first sample, then 1020 bytes of two
    // samples each: 2041 samples.
    context->block_align = 1024;
    context->bits_per_coded_sample = 4;
    // Freeing also sets the pointer to null, so the return below reports the failure.
    if (avcodec_open2(context, codec, nullptr) < 0) avcodec_free_context(&context);
    return context;
}

// Encodes the PCM block by block; gives the packets, or nothing when the codec cannot.
std::optional<std::vector<ravu::Bytes>> encodePlainly(AVCodecContext* context, const ravu::Bytes& pcm) {
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::vector<ravu::Bytes> packets;
    // Two bytes per sample.
    const auto samples = static_cast<int>(pcm.size() / 2);
    bool failed = false;
    // Codes whole frames only and drops the rest: of 160000 samples, 78 frames of 2041 take 159198
    // and 802 are left out. The encoder is not flushed at the end, which lets the caller use the
    // same context again.
    for (int start = 0; start + context->frame_size <= samples && !failed; start += context->frame_size) {
        frame->nb_samples = context->frame_size;
        frame->format = context->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        // The frame borrows the caller's PCM and has no buffer reference, so freeing the frame
        // leaves the samples alone. The offset is in bytes, twice the sample index.
        frame->data[0] = const_cast<std::uint8_t*>(pcm.data() + 2 * start);
        frame->linesize[0] = 2 * context->frame_size;
        failed = avcodec_send_frame(context, frame) < 0;
        while (!failed && avcodec_receive_packet(context, packet) >= 0) {
            // The bytes are copied out before the unref gives the packet's buffer back; this copy
            // counts in the reference's time.
            packets.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    // A failure is nullopt, while audio shorter than one frame gives an empty list.
    if (failed) return std::nullopt;
    return packets;
}

void BM_AdpcmEncodeTenSecondsPlainly(benchmark::State& state) {
    AVCodecContext* context = openImaAdpcm(true);
    if (!context) {
        state.SkipWithError("libavcodec has no IMA ADPCM encoder");
        return;
    }
    const ravu::Bytes pcm = speechLikePcm();
    // The context is opened once outside the loop, but the frame and packet are allocated anew in
    // each iteration.
    for (auto _ : state) benchmark::DoNotOptimize(encodePlainly(context, pcm));
    avcodec_free_context(&context);
    setRealTime(state);
}

void BM_AdpcmDecodeTenSecondsPlainly(benchmark::State& state) {
    AVCodecContext* encoder = openImaAdpcm(true);
    AVCodecContext* context = openImaAdpcm(false);
    // Prepares the packets before timing starts. The encoder is no longer needed then, and freeing
    // a null context does nothing.
    const auto packets = encoder ? encodePlainly(encoder, speechLikePcm()) : std::nullopt;
    avcodec_free_context(&encoder);
    // Either half may be missing, so the decoder context is freed here whether or not it was
    // opened.
    if (!context || !packets) {
        avcodec_free_context(&context);
        state.SkipWithError("libavcodec has no IMA ADPCM codec");
        return;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (auto _ : state) {
        for (const ravu::Bytes& data : *packets) {
            // Borrowed from the list, without a buffer reference. libavcodec copies such data when
            // the packet is sent, so that copy is part of the measured time.
            packet->data = const_cast<std::uint8_t*>(data.data());
            packet->size = static_cast<int>(data.size());
            // The frames are drained after each packet, because a decoder with output still
            // waiting may refuse the next one.
            avcodec_send_packet(context, packet);
            while (avcodec_receive_frame(context, frame) >= 0) benchmark::DoNotOptimize(frame->data[0]);
        }
    }
    av_frame_free(&frame);
    // Leaves the borrowed bytes alone; they belong to the packet list.
    av_packet_free(&packet);
    avcodec_free_context(&context);
    setRealTime(state);
}

// The pairs are registered side by side with the same unit and a shared name before the slash, so
// that our time and the reference's can be read against each other.
BENCHMARK(BM_AdpcmEncodeTenSeconds)->Name("adpcmEncode/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdpcmEncodeTenSecondsPlainly)->Name("adpcmEncode/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdpcmDecodeTenSeconds)->Name("adpcmDecode/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdpcmDecodeTenSecondsPlainly)->Name("adpcmDecode/reference")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return ravu::bench::runWithRatios(argc, argv); }
