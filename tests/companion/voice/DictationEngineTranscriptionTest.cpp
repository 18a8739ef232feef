#include <gtest/gtest.h>

#include <QtGlobal>

#include "companion/voice/EngineFixture.h"
#include "core/audio/RavuAudioUtilities.h"
#include "core/support/UnicodeText.h"

namespace ravu::testing {
namespace {

using Mode = DictationEngineMode;

class DictationEngineTranscription : public EngineFixture {};

TEST_F(DictationEngineTranscription, AudioWithoutUsableSpeechGivesEmptyTextWithoutRecognising) {
    struct Case {
        const char* name;
        Bytes pcm;
        std::int64_t sampleRate;
    };
    const Case cases[] = {
        {"1,599 bytes", tonePcm(1599.0 / 32000), 16000},
        {"1,600 bytes of digital silence", silencePcm(1600), 16000},
        {"a second of digital silence", silencePcm(32000), 16000},
        {"a rate no audio has", tonePcm(1.0), 0},
        {"a negative rate", tonePcm(1.0), -16000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = transcribe(c.pcm, Mode::localWhisper, false, c.sampleRate);
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(text.value(), "");
    }
    EXPECT_TRUE(whisper->calls.empty());
    EXPECT_EQ(engine().loadState(), WhisperLoadState::idle());  // nothing needed the model
}

TEST_F(DictationEngineTranscription, EachModeUsesTheRecogniserItShould) {
    struct Case {
        const char* name;
        Mode mode;
        bool systemSpeechAvailable;
        platform::Result<std::vector<std::string>> systemAnswer;
        const char* expected;
        std::size_t systemCalls;
        std::size_t whisperCalls;
    };
    const std::vector<std::string> systemWords = {"  system  ", " ", "words\n"};
    const Case cases[] = {
        {"appleNeural without a system analyzer", Mode::appleNeural, false, systemWords, "hello world", 0, 1},
        {"macShortcut", Mode::macShortcut, true, systemWords, "hello world", 0, 1},
        {"localWhisper with a system analyzer", Mode::localWhisper, true, systemWords, "hello world", 0, 1},
        {"appleNeural with a system analyzer", Mode::appleNeural, true, systemWords, "system words", 1, 0},
        {"appleNeural whose analyzer fails", Mode::appleNeural, true, platform::PlatformError{5, "no assets"},
         "hello world", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        whisper->calls.clear();
        analyzer->files.clear();
        analyzer->available = c.systemSpeechAvailable;
        analyzer->answer = c.systemAnswer;
        const auto text = transcribe(tonePcm(1.0), c.mode);
        ASSERT_TRUE(text.ok()) << text.error().description;
        EXPECT_EQ(text.value(), c.expected);
        EXPECT_EQ(analyzer->files.size(), c.systemCalls);
        EXPECT_EQ(whisper->calls.size(), c.whisperCalls);
    }
}

TEST_F(DictationEngineTranscription, OnLinuxTheSystemBackendsSendAppleNeuralToWhisper) {
    makeEngine(platform::makeSystemSpeechAnalyzer(), platform::makeSystemLanguageModel());
    EXPECT_FALSE(engine().isEngineReady(Mode::appleNeural));
    const auto text = transcribe(tonePcm(1.0), Mode::appleNeural, true);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(), RavuAudioUtilities::smartPolishDeterministic("hello world"));
    EXPECT_EQ(whisper->calls.size(), 1u);
    EXPECT_FALSE(engine().canOpenAppleIntelligenceSettings());
}

TEST_F(DictationEngineTranscription, AnalyzerFailureIsLoggedOnceAtErrorLevel) {
    analyzer->available = true;
    analyzer->answer = platform::PlatformError{5, "no assets"};
    static std::vector<std::string> criticalLines;
    criticalLines.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg) criticalLines.push_back(text.toStdString());
        });
    const auto text = transcribe(tonePcm(1.0), Mode::appleNeural);
    qInstallMessageHandler(previous);
    ASSERT_TRUE(text.ok());
    ASSERT_EQ(criticalLines.size(), 1u);
    EXPECT_NE(criticalLines[0].find("no assets"), std::string::npos);
}

TEST_F(DictationEngineTranscription, RecognisedTextIsJoinedCleanedAndRemembered) {
    struct Case {
        const char* name;
        std::vector<std::string> segments;
        const char* expected;
        const char* lastTranscriptAfter;
    };
    const Case cases[] = {
        {"segments joined by one space", {"hello", "there"}, "hello there", "hello there"},
        {"annotations dropped", {"[MUSIC] typing", "now"}, "typing now", "typing now"},
        {"a text that cleans to nothing", {"[BLANK_AUDIO]"}, "", "typing now"},
        {"invalid UTF-8 repaired", {"caf\xc3", "ok"}, "caf\xef\xbf\xbd ok", "caf\xef\xbf\xbd ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        whisper->answers.push_back(c.segments);
        const auto text = transcribe(tonePcm(1.0));
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(text.value(), c.expected);
        EXPECT_EQ(engine().lastTranscript(), c.lastTranscriptAfter);
    }
}

TEST_F(DictationEngineTranscription, WhisperFailurePassesThroughAndLeavesTheLastTranscript) {
    whisper->answers.push_back(platform::PlatformError{3, "decoder failed"});
    const auto text = transcribe(tonePcm(1.0));
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().description, "decoder failed");
    EXPECT_EQ(engine().lastTranscript(), "");
}

TEST_F(DictationEngineTranscription, TheRecogniserGetsTheConditionedAudioAtTheClientRate) {
    for (const int rate : {8000, 16000, 48000}) {
        SCOPED_TRACE(rate);
        whisper->calls.clear();
        ASSERT_TRUE(transcribe(tonePcm(1.0, rate), Mode::localWhisper, false, rate).ok());
        ASSERT_EQ(whisper->calls.size(), 1u);
        EXPECT_EQ(whisper->calls[0].sampleRate, rate);
        // Trimmed speech keeps its padding, lead-in and tail: about 1.77 s at that rate.
        EXPECT_GT(whisper->calls[0].sampleCount, static_cast<std::size_t>(rate));
    }
}

TEST_F(DictationEngineTranscription, PromptComesFromTheFrontApplicationAndTheDictionary) {
    struct Case {
        const char* name;
        std::string application;
        std::string dictionary;
        std::vector<int> encoded;
        std::vector<std::string> expectedTexts;
        std::vector<int> expectedPrompt;
    };
    std::vector<int> twoHundred(200);
    for (int i = 0; i < 200; ++i) twoHundred[i] = i;
    const Case cases[] = {
        {"both", "Terminal", "  Ravu, Trackpad \n", {5, 6}, {" Terminal, Ravu, Trackpad"}, {5, 6}},
        {"no application", "", "Ravu", {7}, {" Ravu"}, {7}},
        {"neither: a dictionary of spaces counts as empty", "", "  ", {7}, {}, {}},
        {"special tokens never reach the prompt", "Editor", "", {50256, 9, 50300, 10}, {" Editor"}, {9, 10}},
        {"only special tokens: no prompt", "Editor", "", {50257}, {" Editor"}, {}},
        {"200 tokens cut to the first 160",
         "Editor",
         "",
         twoHundred,
         {" Editor"},
         std::vector<int>(twoHundred.begin(), twoHundred.begin() + 160)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        whisper->calls.clear();
        whisper->encodedTexts.clear();
        whisper->encodedTokens = c.encoded;
        frontmostApplication = c.application;
        engine();
        polisher->dictionary = c.dictionary;
        ASSERT_TRUE(transcribe(tonePcm(1.0)).ok());
        EXPECT_EQ(whisper->encodedTexts, c.expectedTexts);
        ASSERT_EQ(whisper->calls.size(), 1u);
        EXPECT_EQ(whisper->calls[0].promptTokens, c.expectedPrompt);
    }
}

TEST_F(DictationEngineTranscription, SystemPathHandsTheAnalyzerAPrivateWavThatIsRemovedAfterwards) {
    analyzer->available = true;
    analyzer->installedLocales = {"fr_FR", "en_GB"};
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        analyzer->files.clear();
        analyzer->answer = fails ? platform::Result<std::vector<std::string>>(platform::PlatformError{1, "bad file"})
                                 : std::vector<std::string>{"fine"};
        ASSERT_TRUE(transcribe(tonePcm(1.0, 22050), Mode::appleNeural, false, 22050).ok());
        ASSERT_EQ(analyzer->files.size(), 1u);
        const auto& file = analyzer->files[0];
        EXPECT_EQ(file.parent_path(), scratch.path());
        EXPECT_TRUE(file.filename().string().starts_with("ravu-sa-"));
        EXPECT_EQ(file.extension(), ".wav");
        EXPECT_EQ(analyzer->fileModes[0], 0600u);
        EXPECT_EQ(analyzer->fileContents[0].substr(0, 4), "RIFF");
        EXPECT_EQ(analyzer->locales[0], "en_GB");
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

}  // namespace
}  // namespace ravu::testing
