// The real recogniser: whisper.cpp on the project's tiny generated model.

#include <gtest/gtest.h>
#include <whisper.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "companion/voice/EngineFixture.h"
#include "companion/voice/TinyWhisperModel.h"
#include "companion/voice/whisper/WhisperCppPipeline.h"
#include "companion/voice/whisper/WhisperModelFile.h"
#include "core/audio/PcmAudio.h"
#include "core/support/JoinedText.h"
#include "core/support/UnicodeText.h"

namespace ravu::testing {
namespace {

// A random-weight model decodes every window badly; without fallbacks it tries each one once.
const WhisperRecognitionSettings kQuickSettings{.temperatureFallback = false, .threads = 1};

// Each expected count is the samples divided by 320, rounded up, plus 50 frames: 51,300 samples
// make 160.3, so 161 + 50 = 211. At 1450 * 320 samples the sum reaches the full context of 1500,
// and from there on 0 is expected, which stands for the whole window.
TEST(WhisperAudioContext, WholeFramesOfTheAudioWithASecondToSpareOrTheWholeWindow) {
    struct Case {
        std::size_t samples;
        int frames;
    };
    for (const Case c :
         {Case{0, 50}, Case{1, 51}, Case{320, 51}, Case{321, 52}, Case{16000, 100}, Case{3 * 16000 + 3300, 211},
          Case{(1450 - 1) * 320, 1499}, Case{1450 * 320, 0}, Case{30 * 16000, 0}, Case{60 * 16000, 0}}) {
        SCOPED_TRACE(c.samples);
        EXPECT_EQ(fittedAudioContext(c.samples, 1500), c.frames);
    }
}

// A 220 Hz sine at 0.3 of full scale. The length scales with the rate, so one second is 16,000
// samples at 16 kHz and 48,000 at 48 kHz.
std::vector<float> toneSamples(int rate, double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * std::sin(2.0f * 3.14159f * 220.0f * i / rate);
    return samples;
}

// A fatal ASSERT needs a function that returns void, so a failed load is recorded with ADD_FAILURE
// and null comes back. Callers must check the pointer before using it.
std::shared_ptr<WhisperPipeline> loadTinyModel(WhisperCppLoader& loader) {
    auto loaded = loader.load(tinyWhisperModel());
    if (!loaded) ADD_FAILURE() << loaded.error().description;
    return loaded ? loaded.value() : nullptr;
}

// Overwrites four bytes in place, lowest byte first; all four must already exist. The unsigned
// cast makes the shifts well defined for negative values: -1711276032 is 0x9A000000 and is written
// as 00 00 00 9A.
void putInt(std::string& bytes, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xff);
}

std::int32_t intAt(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Going through unsigned char matters where char is signed: a byte of 0x80 or more would
    // otherwise be sign-extended and set all the higher bits of the result. The bytes 22 56 00 00
    // give 0x5622, or 22050.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<std::int32_t>(value);
}

TEST(WhisperCppPipeline, TokenizerGivesTheModelsVocabularyAndMarksSpecialTokens) {
    WhisperCppLoader loader(kQuickSettings);
    const auto pipeline = loadTinyModel(loader);
    ASSERT_TRUE(pipeline);
    EXPECT_EQ(pipeline->firstSpecialTokenId(), 50256);  // end of text in an English-only vocabulary
    // The leading space belongs to the first token, as Whisper vocabularies keep the space with
    // the word that follows it.
    const std::vector<int> words = pipeline->encode(" Terminal Ravu");
    ASSERT_EQ(words.size(), 2u);  // both are single tokens of the vocabulary
    EXPECT_NE(words[0], words[1]);
    for (const int token : words) EXPECT_LT(token, 50256);
    // A word the vocabulary has only in the special range, and one it spells byte by byte.
    const std::vector<int> special = pipeline->encode(" Specialword");
    ASSERT_EQ(special.size(), 1u);
    EXPECT_GE(special[0], pipeline->firstSpecialTokenId());
    // Four bytes, the space and three letters, so one token for each.
    EXPECT_EQ(pipeline->encode(" qzx").size(), 4u);
    EXPECT_TRUE(pipeline->encode("").empty());
}

TEST(WhisperCppPipeline, TranscribesASecondOfAudioAtAnyClientRate) {
    WhisperCppLoader loader(kQuickSettings);
    const auto pipeline = loadTinyModel(loader);
    ASSERT_TRUE(pipeline);
    const std::vector<int> prompt = pipeline->encode(" Terminal, Ravu");
    // Whisper works on 16 kHz audio, so 48,000 Hz covers the path where the pipeline has to
    // convert the samples first.
    for (const int rate : {16000, 48000}) {
        SCOPED_TRACE(rate);
        const auto texts = pipeline->transcribe(toneSamples(rate, 1.0), rate, prompt, nullptr);
        ASSERT_TRUE(texts.ok()) << texts.error().description;
        for (const std::string& text : texts.value()) EXPECT_LE(text.size(), 4096u);  // any text: the weights are noise
    }
}

// A model wired to say two words decodes them at the first temperature, so with the production
// options (temperature fallback on) that text comes at once, after any prompt and at any rate.
TEST(WhisperCppPipeline, AConfidentModelIsTranscribedWithTheProductionOptions) {
    WhisperCppLoader loader(WhisperRecognitionSettings{.temperatureFallback = true, .threads = 1});
    // The exact text can be checked here, unlike with the random weights, because this model's
    // output does not depend on the tone it is given.
    auto loaded = loader.load(tinyWhisperModelSayingHelloWorld());
    ASSERT_TRUE(loaded.ok()) << loaded.error().description;
    const std::shared_ptr<WhisperPipeline> pipeline = loaded.value();
    for (const int rate : {16000, 44100}) {
        for (const std::vector<int>& prompt : {std::vector<int>{}, pipeline->encode(" Terminal, Ravu")}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(prompt.size()) + " prompt tokens");
            const auto texts = pipeline->transcribe(toneSamples(rate, 1.0), rate, prompt, nullptr);
            ASSERT_TRUE(texts.ok()) << texts.error().description;
            // One segment exactly, with the space that its first token carries.
            EXPECT_EQ(texts.value(), std::vector<std::string>{" hello world"});
        }
    }
}

// A sentence spoken by espeak-ng, at the rate it speaks (22,050 Hz); none without espeak-ng.
std::optional<std::pair<std::vector<float>, int>> spokenSentence(const std::string& sentence) {
    // The sentence stands between single quotes in a shell command, so it must not contain one
    // itself. Error output is dropped to keep a missing program quiet.
    std::FILE* speech = ::popen(("espeak-ng --stdout '" + sentence + "' 2>/dev/null").c_str(), "r");
    // Null means only that the pipe or the shell could not be started. A missing espeak-ng gets
    // past this point and shows up as the shell's non-zero exit status below.
    if (speech == nullptr) return std::nullopt;
    std::string wav;
    char buffer[65536];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, speech)) > 0;) wav.append(buffer, read);
    // The pclose comes first in the condition so that it runs whatever was read, which reaps the
    // child process. The 44 bytes are the size of a plain PCM WAV header, and checking them here
    // keeps the reads below in range.
    if (::pclose(speech) != 0 || wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0) return std::nullopt;
    // Byte 24 of a plain WAV header holds the sample rate, little-endian.
    const int rate = intAt(wav, 24);
    // Everything after the header is taken as samples; the length stated in the header is not
    // consulted.
    const PcmAudio pcm(Bytes(wav.begin() + 44, wav.end()));
    return std::pair{pcm.floatSamples(), rate};
}

// Models wired to say a sentence, fed a recording of it: the words come out whole with the
// encoder's context fitted to the audio as with the whole 30 s window.
TEST(WhisperCppPipeline, ARecordedSentenceComesOutWithTheContextFittedToTheAudio) {
    // Each word once: the wiring gives every word of the chain a successor of its own.
    for (const std::string sentence : {"hello world this is a dictation test",
                                       "hello world this is a test of the Ravu Keyboard and Trackpad dictation "
                                       "Code Editor that it text to Terminal"}) {
        SCOPED_TRACE(sentence);
        const auto recording = spokenSentence(sentence);
        // This leaves the whole test, not just this round of the loop, so the second sentence is
        // not tried either.
        if (!recording) GTEST_SKIP() << "espeak-ng is not installed";
        // The sentence's length goes into the file name to keep the models apart: the first
        // sentence has 36 characters and gives ggml-says-36.bin. A new sentence here needs a
        // length of its own.
        const auto model =
            generatedTinyWhisperModel("ggml-says-" + std::to_string(sentence.size()) + ".bin", "--says " + sentence);
        std::vector<std::string> texts;
        for (const bool fit : {true, false}) {
            // The settings are fixed when the loader is built, so each value of fit needs a new
            // loader and a new load of the same model.
            WhisperCppLoader loader({.temperatureFallback = true, .threads = 2, .fitAudioContext = fit});
            auto loaded = loader.load(model);
            ASSERT_TRUE(loaded.ok()) << loaded.error().description;
            const auto& [samples, rate] = *recording;
            const auto text = loaded.value()->transcribe(samples, rate, {}, nullptr);
            ASSERT_TRUE(text.ok()) << text.error().description;
            // Segments bring their own leading spaces, so they are joined with nothing between
            // them. That is also why the expected text starts with a space.
            texts.push_back(joined(text.value(), ""));
        }
        // The fitted run was pushed first, so texts[0] is checked against the sentence and
        // texts[1], from the whole window, against texts[0].
        EXPECT_EQ(texts[0], " " + sentence);
        EXPECT_EQ(texts[0], texts[1]);
    }
}

// With the production options, so that no fallback runs again what was called off; on the model
// that is sure of its words, as the noise model would try every fallback for the call that runs.
TEST(WhisperCppPipeline, ACancelledOrAbortedRecognitionFailsInsteadOfRunning) {
    WhisperCppLoader loader(WhisperRecognitionSettings{.temperatureFallback = true, .threads = 1});
    auto loaded = loader.load(tinyWhisperModelSayingHelloWorld());
    ASSERT_TRUE(loaded.ok()) << loaded.error().description;
    const std::shared_ptr<WhisperPipeline> pipeline = loaded.value();
    // Already set before the call, so the outcome does not depend on timing between threads.
    const std::atomic<bool> cancelled{true};
    const auto calledOff = pipeline->transcribe(toneSamples(16000, 5.0), 16000, {}, &cancelled);
    ASSERT_FALSE(calledOff.ok());
    EXPECT_EQ(calledOff.error().code, ECANCELED);
    // A flag that stays false must not stop anything, and the earlier cancellation must leave the
    // pipeline usable.
    const std::atomic<bool> wanted{false};
    EXPECT_TRUE(pipeline->transcribe(toneSamples(16000, 1.0), 16000, {}, &wanted).ok());  // others go on
    // The abort is made on the loader but must reach a pipeline it handed out earlier. The
    // caller's own flag is still false, so the failure below can only come from the abort. This
    // step stands last because recognitions are expected to fail after it.
    loader.abortRecognition();
    EXPECT_FALSE(pipeline->transcribe(toneSamples(16000, 5.0), 16000, {}, &wanted).ok());
}

std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a caller can load it. Opening also truncates, which lets the tests reuse one name.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string tinyModelBytes() { return readWholeFile(tinyWhisperModel()).value(); }

// Fields are 32-bit integers that follow the four magic bytes, so field 10 starts at byte 44. The
// bytes are taken by value, which leaves the caller's model unchanged.
std::string withHeaderField(std::string bytes, int field, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[4 + 4 * field + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xff);
    return bytes;
}

// The model with one tensor record changed: `change` gets the bytes and where the record's type
// field and first extent are (the record: dimensions, name length, type, extents, name, data).
template <class Change>
std::string withTensor(std::string bytes, const std::string& name, int dimensions, Change change) {
    // Works backwards from the first place the name occurs. With two dimensions the extents start
    // 8 bytes before the name and the type 12 bytes before; with three, 12 and 16.
    const std::size_t nameAt = bytes.find(name);
    EXPECT_NE(nameAt, std::string::npos) << name;
    const std::size_t extentsAt = nameAt - 4 * static_cast<std::size_t>(dimensions);
    change(bytes, extentsAt - 4, extentsAt, nameAt);
    return bytes;
}

// whisper.cpp refuses each of these part way through its load, after it has allocated the
// weights, and then leaks them; the check must refuse them first (LeakSanitizer watches).
std::vector<std::pair<const char*, std::string>> tensorDamages(const std::string& model) {
    // The changes keep the file's length, so a size check alone cannot find them. Offset 8 turns
    // "encoder.conv1.weight" into "encoder.konv1.weight"; offset 12 turns "encoder.conv1.bias"
    // into "encoder.conv2.bias", a name the model already has.
    return {
        {"a changed byte in a tensor name",
         withTensor(model, "encoder.conv1.weight", 3,
                    [](std::string& b, auto, auto, auto name) { b[name + 8] = 'k'; })},
        {"a tensor of another type",
         withTensor(model, "decoder.token_embedding.weight", 2,
                    [](std::string& b, auto type, auto, auto) { putInt(b, type, GGML_TYPE_F32); })},
        {"a tensor type beyond every known one",
         withTensor(model, "decoder.token_embedding.weight", 2,
                    [](std::string& b, auto type, auto, auto) { putInt(b, type, -1711276032); })},
        {"swapped extents", withTensor(model, "encoder.positional_embedding", 2,
                                       [](std::string& b, auto, auto extents, auto) {
                                           // Swapping leaves the number of elements, and so the
                                           // size of the data, as it was. Only a comparison of
                                           // each extent can tell the difference.
                                           const std::int32_t inner = intAt(b, extents);
                                           putInt(b, extents, intAt(b, extents + 4));
                                           putInt(b, extents + 4, inner);
                                       })},
        {"one tensor twice and another missing",  // whisper.cpp would load this, the first left unset
         withTensor(model, "encoder.conv1.bias", 2, [](std::string& b, auto, auto, auto name) { b[name + 12] = '2'; })},
    };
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
    // The header cases change one field of a good model, so each refusal is due to that field. The
    // extra byte shows that the file must end exactly where its last tensor does.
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
        {"a file type ggml does not know", withHeaderField(model, 10, 4), damaged},  // it would end the process
        {"a file type of no weights", withHeaderField(model, 10, 5), damaged},
        {"a file type beyond every known one", withHeaderField(model, 10, 304), damaged},
    };
    // One loader serves every case, so a refused file must not spoil the loads that follow.
    WhisperCppLoader loader(kQuickSettings);
    for (const auto& [name, bytes] : tensorDamages(model)) {
        SCOPED_TRACE(name);
        const auto loaded = loader.load(writeFile(folder / "ggml-test.bin", bytes));
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().code, EINVAL);
        EXPECT_EQ(loaded.error().description, damaged);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = loader.load(writeFile(folder / "ggml-test.bin", c.bytes));
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().description, c.message);
    }
    const auto missing = loader.load(folder / "absent.bin");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().description, "The Whisper model file is missing or too short.");
    // The counterpart to the refusals: the undamaged model must pass the same check, or a check
    // that refused everything would satisfy this test.
    EXPECT_FALSE(whisperModelFileProblem(tinyWhisperModel()));
}

TEST(WhisperDecodingParameters, ProductionOptions) {
    const std::vector<int> prompt = {5, 6, 7};
    const std::atomic<bool> off{false};
    const std::atomic<bool> on{true};
    // Two separate flags, and either one is enough to abort. The parameters keep only a pointer to
    // this struct, so it must outlive them.
    const WhisperAbortFlags abort{&off, &off};
    const whisper_full_params p = whisperDecodingParameters(WhisperRecognitionSettings{}, prompt, &abort);
    EXPECT_EQ(p.strategy, WHISPER_SAMPLING_GREEDY);
    EXPECT_FALSE(p.translate);
    EXPECT_STREQ(p.language, "en");
    EXPECT_FALSE(p.detect_language);
    EXPECT_TRUE(p.no_context);
    EXPECT_EQ(p.temperature, 0.0f);
    // Starting at 0 with steps of 0.2, whisper.cpp can retry a poor decode at 0.2, 0.4 and so on
    // up to 1.0, six tries in all.
    EXPECT_EQ(p.temperature_inc, 0.2f);
    EXPECT_EQ(p.greedy.best_of, 5);
    EXPECT_FALSE(p.print_special);
    EXPECT_TRUE(p.no_timestamps);
    EXPECT_FALSE(p.token_timestamps);
    EXPECT_EQ(p.max_initial_ts, 1.0f);
    // The same address, not just equal tokens: the prompt is borrowed, so the caller's vector must
    // live until decoding ends.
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
    // The default thread count may differ between machines, so only its range of 1 to 8 is
    // checked.
    EXPECT_GE(p.n_threads, 1);
    EXPECT_LE(p.n_threads, 8);
    EXPECT_EQ(p.audio_ctx, 0);  // the pipeline sizes it to each utterance
    ASSERT_NE(p.abort_callback, nullptr);
    EXPECT_FALSE(p.abort_callback(p.abort_callback_user_data));
    // Each flag is tried alone, in both positions, then with the other pointer null. A null flag
    // has to count as not set rather than be read.
    for (const WhisperAbortFlags either : {WhisperAbortFlags{&on, &off}, WhisperAbortFlags{&off, &on},
                                           WhisperAbortFlags{&on, nullptr}, WhisperAbortFlags{nullptr, &on}}) {
        EXPECT_TRUE(p.abort_callback(const_cast<WhisperAbortFlags*>(&either)));
    }
    // An empty prompt is passed as null, not as a pointer to no tokens.
    EXPECT_EQ(whisperDecodingParameters(WhisperRecognitionSettings{}, {}, &abort).prompt_tokens, nullptr);
    // A step of 0 is how the temperature fallback is turned off.
    EXPECT_EQ(whisperDecodingParameters(kQuickSettings, {}, &abort).temperature_inc, 0.0f);
}

// The engine over the real recogniser, with the tiny model as every Whisper model's file.
class DictationEngineOnWhisperCpp : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Every option gets the same small file, so a test can select any of them without a
        // download.
        for (const WhisperModelOption option : allCases<WhisperModelOption>()) placeModel(option, tinyModelBytes());
        makeWhisperLoader = [] { return std::make_unique<WhisperCppLoader>(kQuickSettings); };
    }
};

TEST_F(DictationEngineOnWhisperCpp, LoadsThroughItsLabelsAndTranscribesToValidText) {
    std::vector<std::string> labels;
    // Connected before the model is selected, so that the loading label is caught as well as the
    // final one.
    QObject::connect(&engine(), &DictationEngine::loadStateChanged, &engine(),
                     [&] { labels.push_back(engine().loadState().label()); });
    engine().setSelectedModel(WhisperModelOption::baseEn);
    // Waits for loading to end in any way. A failed load also gets past here and is then reported
    // by the label comparison.
    ASSERT_TRUE(waitUntil([&] { return engine().loadState().kind != WhisperLoadState::Kind::loading; }));
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Loading openai_whisper-base.en\u2026", "Ready (openai_whisper-base.en)"}));
    frontmostApplication = "Terminal";
    for (const bool smartPolish : {false, true}) {
        const auto text = transcribe(tonePcm(1.0), DictationEngineMode::localWhisper, smartPolish);
        ASSERT_TRUE(text.ok()) << text.error().description;
        // Repair changes only invalid UTF-8, so equal text was valid already. Random weights can
        // pick byte tokens that do not form whole characters, which makes this a real check.
        EXPECT_EQ(repairedUtf8(text.value()), text.value());
    }
}

TEST_F(DictationEngineOnWhisperCpp, ADamagedModelFailsItsLoadAndIsDownloadedAgainOnTheNextUse) {
    // Replaces the good file from SetUp with the first of the damages, the misspelt tensor name.
    // The header is intact, so the fault lies in the tensor records alone.
    placeModel(WhisperModelOption::largeV3Turbo, tensorDamages(tinyModelBytes()).front().second);
    loadSelectedModel();
    EXPECT_EQ(engine().loadState().label(), "Error: The Whisper model file is damaged.");
    EXPECT_FALSE(engine().isEngineReady(DictationEngineMode::localWhisper));
    // The refused file must be gone from the folder, as the next use would otherwise find it again
    // instead of downloading.
    EXPECT_FALSE(std::filesystem::exists(models / "ggml-large-v3-turbo.bin"));
    hub.pushReply({.body = tinyModelBytes()});  // the next use downloads it afresh
    // This call sets off the download but does not wait for it, so it fails itself. Only the call
    // made after the engine reports ready gets a text.
    EXPECT_FALSE(transcribe(tonePcm(1.0)).ok());
    ASSERT_TRUE(waitUntil([&] { return engine().loadState().isReady(); }));
    const auto text = transcribe(tonePcm(1.0));
    ASSERT_TRUE(text.ok()) << text.error().description;
}

}  // namespace
}  // namespace ravu::testing
