// The real recogniser: whisper.cpp on the project's tiny generated model.

#include <gtest/gtest.h>
#include <whisper.h>

#include <fstream>

#include "companion/voice/EngineFixture.h"
#include "companion/voice/TinyWhisperModel.h"
#include "companion/voice/whisper/WhisperCppPipeline.h"
#include "companion/voice/whisper/WhisperModelFile.h"
#include "core/support/UnicodeText.h"

namespace ravu::testing {
namespace {

// A random-weight model decodes every window badly; without fallbacks it tries each one once.
const WhisperRecognitionSettings kQuickSettings{.temperatureFallback = false, .threads = 1};

std::vector<float> toneSamples(int rate, double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * std::sin(2.0f * 3.14159f * 220.0f * i / rate);
    return samples;
}

std::shared_ptr<WhisperPipeline> loadTinyModel(WhisperCppLoader& loader) {
    auto loaded = loader.load(tinyWhisperModel());
    if (!loaded) ADD_FAILURE() << loaded.error().description;
    return loaded ? loaded.value() : nullptr;
}

TEST(WhisperCppPipeline, TokenizerGivesTheModelsVocabularyAndMarksSpecialTokens) {
    WhisperCppLoader loader(kQuickSettings);
    const auto pipeline = loadTinyModel(loader);
    ASSERT_TRUE(pipeline);
    EXPECT_EQ(pipeline->firstSpecialTokenId(), 50256);  // end of text in an English-only vocabulary
    const std::vector<int> words = pipeline->encode(" Terminal Ravu");
    ASSERT_EQ(words.size(), 2u);  // both are single tokens of the vocabulary
    EXPECT_NE(words[0], words[1]);
    for (const int token : words) EXPECT_LT(token, 50256);
    // A word the vocabulary has only in the special range, and one it spells byte by byte.
    const std::vector<int> special = pipeline->encode(" Specialword");
    ASSERT_EQ(special.size(), 1u);
    EXPECT_GE(special[0], pipeline->firstSpecialTokenId());
    EXPECT_EQ(pipeline->encode(" qzx").size(), 4u);
    EXPECT_TRUE(pipeline->encode("").empty());
}

TEST(WhisperCppPipeline, TranscribesASecondOfAudioAtAnyClientRate) {
    WhisperCppLoader loader(kQuickSettings);
    const auto pipeline = loadTinyModel(loader);
    ASSERT_TRUE(pipeline);
    const std::vector<int> prompt = pipeline->encode(" Terminal, Ravu");
    for (const int rate : {16000, 48000}) {
        SCOPED_TRACE(rate);
        const auto texts = pipeline->transcribe(toneSamples(rate, 1.0), rate, prompt);
        ASSERT_TRUE(texts.ok()) << texts.error().description;
        for (const std::string& text : texts.value()) EXPECT_LE(text.size(), 4096u);  // any text: the weights are noise
    }
}

// A model wired to say two words decodes them at the first temperature, so with the production
// options (temperature fallback on) that text comes at once, after any prompt and at any rate.
TEST(WhisperCppPipeline, AConfidentModelIsTranscribedWithTheProductionOptions) {
    WhisperCppLoader loader(WhisperRecognitionSettings{.temperatureFallback = true, .threads = 1});
    auto loaded = loader.load(tinyWhisperModelSayingHelloWorld());
    ASSERT_TRUE(loaded.ok()) << loaded.error().description;
    const std::shared_ptr<WhisperPipeline> pipeline = loaded.value();
    for (const int rate : {16000, 44100}) {
        for (const std::vector<int>& prompt : {std::vector<int>{}, pipeline->encode(" Terminal, Ravu")}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(prompt.size()) + " prompt tokens");
            const auto texts = pipeline->transcribe(toneSamples(rate, 1.0), rate, prompt);
            ASSERT_TRUE(texts.ok()) << texts.error().description;
            EXPECT_EQ(texts.value(), std::vector<std::string>{" hello world"});
        }
    }
}

TEST(WhisperCppPipeline, AbortedRecognitionFailsInsteadOfRunning) {
    WhisperCppLoader loader(WhisperRecognitionSettings{.temperatureFallback = true, .threads = 1});
    const auto pipeline = loadTinyModel(loader);
    ASSERT_TRUE(pipeline);
    loader.abortRecognition();
    EXPECT_FALSE(pipeline->transcribe(toneSamples(16000, 5.0), 16000, {}).ok());
}

std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string tinyModelBytes() { return readWholeFile(tinyWhisperModel()).value(); }

std::string withHeaderField(std::string bytes, int field, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[4 + 4 * field + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xff);
    return bytes;
}

TEST(WhisperCppPipeline, MissingAndDamagedModelsFailToLoadWithoutEndingTheProcess) {
    const TemporaryFolder folder;
    const std::string model = tinyModelBytes();
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const char* damaged = "The Whisper model file is damaged.";
    const Case cases[] = {
        {"empty", "", "The Whisper model file is missing or too short."},
        {"not a model", std::string(4096, 'x'), "The file is not a Whisper model (bad magic)."},
        {"a GGUF file", "GGUF" + std::string(4096, '\0'), "The file is not a Whisper model (bad magic)."},
        {"cut inside the weights", model.substr(0, model.size() / 2), damaged},
        {"cut before the weights", model.substr(0, 100'000), damaged},
        {"a byte too many", model + "x", damaged},
        {"no audio state", withHeaderField(model, 2, 0), damaged},
        {"heads that do not divide", withHeaderField(model, 3, 5), damaged},
        {"a negative vocabulary", withHeaderField(model, 0, -7), damaged},
        {"a mel bank of another size", withHeaderField(model, 11, 81), damaged},
        {"a huge filter bank", withHeaderField(model, 12, 1 << 30), damaged},
    };
    WhisperCppLoader loader(kQuickSettings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = loader.load(writeFile(folder / "ggml-test.bin", c.bytes));
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().description, c.message);
    }
    const auto missing = loader.load(folder / "absent.bin");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().description, "The Whisper model file is missing or too short.");
    EXPECT_FALSE(whisperModelFileProblem(tinyWhisperModel()));
}

TEST(WhisperDecodingParameters, ProductionOptions) {
    const std::vector<int> prompt = {5, 6, 7};
    const std::atomic<bool> abort{false};
    const whisper_full_params p = whisperDecodingParameters(WhisperRecognitionSettings{}, prompt, &abort);
    EXPECT_EQ(p.strategy, WHISPER_SAMPLING_GREEDY);
    EXPECT_FALSE(p.translate);
    EXPECT_STREQ(p.language, "en");
    EXPECT_FALSE(p.detect_language);
    EXPECT_TRUE(p.no_context);
    EXPECT_EQ(p.temperature, 0.0f);
    EXPECT_EQ(p.temperature_inc, 0.2f);
    EXPECT_EQ(p.greedy.best_of, 5);
    EXPECT_FALSE(p.print_special);
    EXPECT_TRUE(p.no_timestamps);
    EXPECT_FALSE(p.token_timestamps);
    EXPECT_EQ(p.max_initial_ts, 1.0f);
    EXPECT_EQ(p.prompt_tokens, prompt.data());
    EXPECT_EQ(p.prompt_n_tokens, 3);
    EXPECT_TRUE(p.suppress_blank);
    EXPECT_EQ(p.suppress_regex, nullptr);
    EXPECT_FALSE(p.suppress_nst);
    EXPECT_EQ(p.entropy_thold, 2.2f);
    EXPECT_EQ(p.logprob_thold, -1.0f);
    EXPECT_EQ(p.no_speech_thold, 0.65f);
    EXPECT_FALSE(p.print_progress);
    EXPECT_FALSE(p.print_realtime);
    EXPECT_FALSE(p.print_timestamps);
    EXPECT_GE(p.n_threads, 1);
    EXPECT_LE(p.n_threads, 8);
    ASSERT_NE(p.abort_callback, nullptr);
    EXPECT_FALSE(p.abort_callback(p.abort_callback_user_data));
    EXPECT_EQ(whisperDecodingParameters(WhisperRecognitionSettings{}, {}, &abort).prompt_tokens, nullptr);
    EXPECT_EQ(whisperDecodingParameters(kQuickSettings, {}, &abort).temperature_inc, 0.0f);
}

// The engine over the real recogniser, with the tiny model as every Whisper model's file.
class DictationEngineOnWhisperCpp : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        for (const WhisperModelOption option : allCases<WhisperModelOption>()) placeModel(option, tinyModelBytes());
        makeWhisperLoader = [] { return std::make_unique<WhisperCppLoader>(kQuickSettings); };
    }
};

TEST_F(DictationEngineOnWhisperCpp, LoadsThroughItsLabelsAndTranscribesToValidText) {
    std::vector<std::string> labels;
    QObject::connect(&engine(), &DictationEngine::loadStateChanged, &engine(),
                     [&] { labels.push_back(engine().loadState().label()); });
    engine().setSelectedModel(WhisperModelOption::baseEn);
    ASSERT_TRUE(waitUntil([&] { return engine().loadState().kind != WhisperLoadState::Kind::loading; }));
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Loading openai_whisper-base.en\u2026", "Ready (openai_whisper-base.en)"}));
    frontmostApplication = "Terminal";
    for (const bool smartPolish : {false, true}) {
        const auto text = transcribe(tonePcm(1.0), DictationEngineMode::localWhisper, smartPolish);
        ASSERT_TRUE(text.ok()) << text.error().description;
        EXPECT_EQ(repairedUtf8(text.value()), text.value());
    }
}

TEST_F(DictationEngineOnWhisperCpp, ADamagedModelFailsItsLoadAndIsDownloadedAgainOnTheNextUse) {
    placeModel(WhisperModelOption::largeV3Turbo, tinyModelBytes().substr(0, 100'000));
    loadSelectedModel();
    EXPECT_EQ(engine().loadState().label(), "Error: The Whisper model file is damaged.");
    EXPECT_FALSE(engine().isEngineReady(DictationEngineMode::localWhisper));
    EXPECT_FALSE(std::filesystem::exists(models / "ggml-large-v3-turbo.bin"));
    hub.pushReply({.body = tinyModelBytes()});  // the next use downloads it afresh
    const auto text = transcribe(tonePcm(1.0));
    ASSERT_TRUE(text.ok()) << text.error().description;
    EXPECT_EQ(engine().loadState(), WhisperLoadState::ready("openai_whisper-large-v3_turbo"));
}

}  // namespace
}  // namespace ravu::testing
