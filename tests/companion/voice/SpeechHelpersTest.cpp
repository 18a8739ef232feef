// The pure pieces of the speech back ends: model choices and load-state texts, the system
// analyzer's audio and locale, and the resampler.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "companion/voice/engine/SystemSpeechPath.h"
#include "companion/voice/whisper/AudioResampler.h"
#include "companion/voice/whisper/WhisperLoadState.h"
#include "companion/voice/whisper/WhisperModelOption.h"
#include "core/support/LittleEndian.h"

namespace ravu {
namespace {

// Runs fixed input tables through side-effect-free conversions and compares the results exactly,
// except for the resampler, whose output is judged by its length and by how much of a tone
// survives. For that, one helper synthesizes a sine and another measures the amplitude at a chosen
// frequency, so the two must agree on the sample rate. No state is shared between the tests, so
// they can run in any order.
TEST(WhisperModelOption, IdentifiersNamesAndFiles) {
    struct Case {
        WhisperModelOption option;
        std::string_view identifier, displayName, fileName;
    };
    const Case cases[] = {
        {WhisperModelOption::largeV3Turbo, "openai_whisper-large-v3_turbo",
         "Whisper Large v3 Turbo (~1.6 GB \u00b7 Highest Accuracy)", "ggml-large-v3-turbo.bin"},
        {WhisperModelOption::smallEn, "openai_whisper-small.en", "Whisper Small EN (~480 MB \u00b7 Balanced)",
         "ggml-small.en.bin"},
        {WhisperModelOption::baseEn, "openai_whisper-base.en", "Whisper Base EN (~140 MB \u00b7 Fastest)",
         "ggml-base.en.bin"},
    };
    // Stops the test on a mismatch, because the loop indexes both lists with the same counter.
    ASSERT_EQ(allCases<WhisperModelOption>().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(allCases<WhisperModelOption>()[i], c.option);  // declaration order
        EXPECT_EQ(modelIdentifier(c.option), c.identifier);
        // The identifier must lead back to the same option, so no two options may share one.
        EXPECT_EQ(modelWithIdentifier(c.identifier), c.option);
        EXPECT_EQ(displayName(c.option), c.displayName);
        EXPECT_EQ(modelFile(c.option).fileName, c.fileName);
        EXPECT_GT(modelFile(c.option).expectedBytes, 100'000'000);
    }
    // Neither the file name nor the enumerator's spelling is accepted in place of the identifier.
    EXPECT_FALSE(modelWithIdentifier("ggml-base.en.bin"));
    EXPECT_FALSE(modelWithIdentifier("baseEn"));
}

TEST(WhisperLoadState, LabelsAndEquality) {
    EXPECT_EQ(WhisperLoadState::idle().label(), "Ready on demand");
    EXPECT_EQ(WhisperLoadState::loading("openai_whisper-base.en").label(), "Loading openai_whisper-base.en\u2026");
    EXPECT_EQ(WhisperLoadState::loading("openai_whisper-base.en", 37).label(),
              "Loading openai_whisper-base.en\u2026 37%");
    EXPECT_EQ(WhisperLoadState::ready("openai_whisper-base.en").label(), "Ready (openai_whisper-base.en)");
    EXPECT_EQ(WhisperLoadState::failed("disk full").label(), "Error: disk full");
    EXPECT_EQ(WhisperLoadState::ready("a"), WhisperLoadState::ready("a"));
    EXPECT_NE(WhisperLoadState::ready("a"), WhisperLoadState::loading("a"));
    // Progress takes part in equality, so a change of percentage alone makes a different state.
    EXPECT_NE(WhisperLoadState::loading("a", 1), WhisperLoadState::loading("a", 2));
}

TEST(SystemSpeechPath, SamplesBecomePcmScaledBy32767AndClamped) {
    struct Case {
        float sample;
        std::int16_t expected;
    };
    // Fractions are cut toward zero: 0.5 * 32767 = 16383.5 gives 16383, and -0.5 gives -16383.
    // Out-of-range input lands on ±32767, so -32768 is not produced even for -1.5, and NaN takes
    // the lower bound.
    const Case cases[] = {{1.0f, 32767}, {1.5f, 32767},   {-1.5f, -32767}, {-1.0f, -32767},
                          {0.5f, 16383}, {-0.5f, -16383}, {0.0f, 0},       {std::nanf(""), -32767}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        const Bytes pcm = floatSamplesToPcm16(std::vector<float>{c.sample});
        ASSERT_EQ(pcm.size(), 2u);
        // The two bytes are read unsigned and then reinterpreted: 01 80 reads as 32769, which is
        // -32767 as a signed sample.
        EXPECT_EQ(static_cast<std::int16_t>(readLittleEndian<std::uint16_t>(pcm, 0)), c.expected);
    }
}

TEST(SystemSpeechPath, LocaleChoice) {
    struct Case {
        std::vector<std::string> installed;
        std::string current, expected;
    };
    // An exact match wins, then an installed locale of the same language (fr_CA takes fr_FR), then
    // the first installed English one (ja_JP takes en_AU, listed before en_US). With no English
    // installed the answer is en_US, even though the list lacks it.
    const Case cases[] = {
        {{"fr_FR", "en_GB"}, "en_US", "en_GB"}, {{"en_US", "fr_FR"}, "fr_CA", "fr_FR"},
        {{"de_DE", "en_US"}, "de_DE", "de_DE"}, {{"de_DE", "en_AU", "en_US"}, "ja_JP", "en_AU"},
        {{"de_DE"}, "ja_JP", "en_US"},          {{}, "en_GB", "en_US"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(bestInstalledLocale(c.installed, c.current), c.expected);
    }
}

std::vector<float> sine(double frequency, int rate, double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The peak of 0.5 is the amplitude the resampler test expects to find again.
        samples[i] =
            static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    }
    return samples;
}

// Correlation with a sine and a cosine of `frequency`: the tone's amplitude at that frequency.
double amplitudeAt(const std::vector<float>& samples, double frequency, int rate) {
    double inPhase = 0, quadrature = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
        // Two sums are needed because resampling may shift the tone's phase: a shift moves weight
        // from one sum to the other, while their hypotenuse stays the same.
        inPhase += samples[i] * std::sin(phase);
        quadrature += samples[i] * std::cos(phase);
    }
    // A tone of amplitude A over N samples sums to about A * N / 2, hence the factor 2 / N: 0.5
    // over 16000 samples gives 4000, and 2 * 4000 / 16000 = 0.5. Empty input yields NaN, which
    // fails the comparisons below.
    return 2 * std::hypot(inPhase, quadrature) / static_cast<double>(samples.size());
}

TEST(AudioResampler, BringsAnyClientRateTo16kHzKeepingTheTone) {
    // Covers upsampling from 8000 and 11025, whole ratios such as 48000 to 16000, and fractional
    // ones such as 44100 to 16000.
    for (const int rate : {8000, 11025, 22050, 44100, 48000, 96000, 192000}) {
        SCOPED_TRACE(rate);
        const auto resampled = resampleMono(sine(440, rate, 1.0), rate, 16000);
        ASSERT_TRUE(resampled.ok()) << resampled.error().description;
        // One second in must be one second out, within 40 samples or 2.5 ms.
        EXPECT_NEAR(static_cast<double>(resampled.value().size()), 16000, 40);
        EXPECT_NEAR(amplitudeAt(resampled.value(), 440, 16000), 0.5, 0.03);
        // Both 440 Hz and 1000 Hz fit whole cycles into one second, so the tone itself adds almost
        // nothing here; a larger value means the resampler added something.
        EXPECT_LT(amplitudeAt(resampled.value(), 1000, 16000), 0.01);
    }
}

TEST(AudioResampler, EqualRatesShortAndBadInput) {
    const std::vector<float> samples = {0.1f, -0.2f, 0.3f};
    const auto same = resampleMono(samples, 16000, 16000);
    ASSERT_TRUE(same.ok());
    // Equal rates must return the samples bit for bit, without filtering.
    EXPECT_EQ(same.value(), samples);
    const auto one = resampleMono(std::vector<float>{0.25f}, 48000, 16000);
    ASSERT_TRUE(one.ok());
    // One sample at 48 kHz lasts a third of a 16 kHz sample, so the exact count is left open, but
    // the call must succeed.
    EXPECT_LE(one.value().size(), 2u);
    // Empty input is a success with empty output, unlike a zero or negative rate on either side,
    // which is an error.
    const auto none = resampleMono({}, 44100, 16000);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().empty());
    EXPECT_FALSE(resampleMono(samples, 0, 16000).ok());
    EXPECT_FALSE(resampleMono(samples, 16000, -1).ok());
}

}  // namespace
}  // namespace ravu
