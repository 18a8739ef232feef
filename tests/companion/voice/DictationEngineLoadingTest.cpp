#include <gtest/gtest.h>

#include "companion/voice/EngineFixture.h"

namespace ravu::testing {
namespace {

using Kind = WhisperLoadState::Kind;
using Mode = DictationEngineMode;

class DictationEngineLoading : public EngineFixture {
protected:
    std::vector<std::string> labelsSeen(const std::function<void()>& action, Kind until = Kind::ready) {
        std::vector<std::string> labels;
        QObject::connect(&engine(), &DictationEngine::loadStateChanged, &engine(),
                         [&] { labels.push_back(engine().loadState().label()); });
        action();
        EXPECT_TRUE(processUntil([&] { return engine().loadState().kind == until; }));
        QObject::disconnect(&engine(), &DictationEngine::loadStateChanged, &engine(), nullptr);
        return labels;
    }
};

TEST_F(DictationEngineLoading, PreloadGoesFromLoadingToReadyAndReadinessFollows) {
    EXPECT_EQ(engine().loadState().label(), "Ready on demand");
    EXPECT_FALSE(engine().isEngineReady(Mode::localWhisper));
    const auto labels = labelsSeen([&] { engine().preloadSelectedModel(); });
    EXPECT_EQ(labels, (std::vector<std::string>{"Loading openai_whisper-large-v3_turbo\u2026",
                                                "Ready (openai_whisper-large-v3_turbo)"}));
    EXPECT_TRUE(engine().isEngineReady(Mode::localWhisper));
    EXPECT_TRUE(engine().isEngineReady(Mode::appleNeural));  // no system analyzer: Whisper's readiness
    EXPECT_EQ(loads->loadedFiles, std::vector<std::string>{"ggml-large-v3-turbo.bin"});
}

TEST_F(DictationEngineLoading, PreloadOfTheLoadedModelConfirmsItWithoutLoadingAgain) {
    loadSelectedModel();
    engine().preloadSelectedModel();
    EXPECT_EQ(engine().loadState(), WhisperLoadState::ready("openai_whisper-large-v3_turbo"));
    drainEvents();
    EXPECT_EQ(loads->loadedFiles.size(), 1u);
}

TEST_F(DictationEngineLoading, ASecondPreloadCancelsTheFirstWhoseOutcomeNeverShows) {
    loads->holdLoads();
    engine().preloadSelectedModel();
    FakeWhisperLoader::awaitLoadsBegun(*loads, 1);
    placeModel(WhisperModelOption::baseEn, "broken");  // the replaced load would fail; nobody hears of it
    placeModel(WhisperModelOption::largeV3Turbo, "broken");
    engine().setSelectedModel(WhisperModelOption::smallEn);  // a new model starts its own load
    EXPECT_EQ(engine().loadState(), WhisperLoadState::loading("openai_whisper-small.en"));
    FakeWhisperLoader::releaseOneLoad(*loads);
    FakeWhisperLoader::awaitLoadsBegun(*loads, 2);
    drainEvents();
    EXPECT_EQ(engine().loadState(), WhisperLoadState::loading("openai_whisper-small.en"));
    FakeWhisperLoader::releaseOneLoad(*loads);
    ASSERT_TRUE(processUntil([&] { return engine().loadState().kind == Kind::ready; }));
    EXPECT_EQ(engine().loadState(), WhisperLoadState::ready("openai_whisper-small.en"));
}

TEST_F(DictationEngineLoading, ReadinessOfEachModeByLoadState) {
    struct Case {
        const char* name;
        bool systemSpeech;
        const char* modelContent;  // "" leaves the model idle
        bool localWhisper, appleNeural, macShortcut;
    };
    const Case cases[] = {
        {"idle", false, "", false, false, true},
        {"failed", false, "broken", false, false, true},
        {"ready", false, "model", true, true, true},
        {"idle with a system analyzer", true, "", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        analyzer->available = c.systemSpeech;
        placeModel(WhisperModelOption::largeV3Turbo, c.modelContent);
        makeEngine();
        if (*c.modelContent) loadSelectedModel();
        EXPECT_EQ(engine().isEngineReady(Mode::localWhisper), c.localWhisper);
        EXPECT_EQ(engine().isEngineReady(Mode::appleNeural), c.appleNeural);
        EXPECT_EQ(engine().isEngineReady(Mode::macShortcut), c.macShortcut);
    }
    loads->holdLoads();
    engine().preloadSelectedModel();
    EXPECT_FALSE(engine().isEngineReady(Mode::localWhisper));  // while loading
    FakeWhisperLoader::releaseOneLoad(*loads);
}

TEST_F(DictationEngineLoading, AFailedLoadShowsItsErrorAndTheNextTranscriptionLoadsAfresh) {
    placeModel(WhisperModelOption::largeV3Turbo, "broken");
    loadSelectedModel();
    EXPECT_EQ(engine().loadState().label(), "Error: Could not load Whisper model ggml-large-v3-turbo.bin");
    const auto failed = transcribe(tonePcm(1.0));
    ASSERT_FALSE(failed.ok());  // the retry fails the same way
    EXPECT_EQ(failed.error().description, "Could not load Whisper model ggml-large-v3-turbo.bin");
    EXPECT_EQ(loads->loadedFiles.size(), 2u);

    placeModel(WhisperModelOption::largeV3Turbo, "model");  // mended, as after a good download
    const auto text = transcribe(tonePcm(1.0));
    ASSERT_TRUE(text.ok()) << text.error().description;
    EXPECT_EQ(text.value(), "hello world");
    EXPECT_EQ(engine().loadState(), WhisperLoadState::ready("openai_whisper-large-v3_turbo"));
}

TEST_F(DictationEngineLoading, AMissingModelFileFailsTheLoadAndTheTranscription) {
    std::filesystem::remove(models / "ggml-large-v3-turbo.bin");
    const auto text = transcribe(tonePcm(1.0));
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(engine().loadState().kind, Kind::failed);
    EXPECT_EQ(engine().loadState().label(), "Error: " + text.error().description);
    EXPECT_TRUE(loads->loadedFiles.empty());
}

TEST_F(DictationEngineLoading, TranscriptionOnDemandLoadsAndWaitsForTheModel) {
    const auto text = transcribe(tonePcm(1.0));
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(), "hello world");
    EXPECT_EQ(engine().loadState(), WhisperLoadState::ready("openai_whisper-large-v3_turbo"));
}

TEST_F(DictationEngineLoading, ATranscriptionWaitingOnAReplacedLoadUsesTheReplacement) {
    loads->holdLoads();
    engine().preloadSelectedModel();
    FakeWhisperLoader::awaitLoadsBegun(*loads, 1);
    auto pending = engine().transcribe(tonePcm(1.0), 16000, Mode::localWhisper, false);
    drainEvents();
    engine().setSelectedModel(WhisperModelOption::baseEn);
    FakeWhisperLoader::releaseOneLoad(*loads);
    FakeWhisperLoader::awaitLoadsBegun(*loads, 2);
    FakeWhisperLoader::releaseOneLoad(*loads);
    const auto text = awaitTask(std::move(pending));
    ASSERT_TRUE(text.ok()) << text.error().description;
    EXPECT_EQ(text.value(), "hello world");
    EXPECT_EQ(engine().loadState(), WhisperLoadState::ready("openai_whisper-base.en"));
}

TEST_F(DictationEngineLoading, ChoosingADifferentModelLoadsItAndTheSameOneChangesNothing) {
    loadSelectedModel();
    int changes = 0;
    QObject::connect(&engine(), &DictationEngine::selectedModelChanged, &engine(), [&] { ++changes; });
    engine().setSelectedModel(WhisperModelOption::largeV3Turbo);
    EXPECT_EQ(changes, 0);
    engine().setSelectedModelIdentifier(QStringLiteral("not-a-model"));
    EXPECT_EQ(engine().selectedModel(), WhisperModelOption::largeV3Turbo);
    engine().setSelectedModelIdentifier(QStringLiteral("openai_whisper-small.en"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(engine().loadState(), WhisperLoadState::loading("openai_whisper-small.en"));
    ASSERT_TRUE(processUntil([&] { return engine().loadState().kind == Kind::ready; }));
    EXPECT_EQ(engine().loadState(), WhisperLoadState::ready("openai_whisper-small.en"));
    // Back to the first model: loaded again, the engine holds one pipeline at a time.
    engine().setSelectedModel(WhisperModelOption::largeV3Turbo);
    ASSERT_TRUE(processUntil([&] { return engine().loadState().kind == Kind::ready; }));
    EXPECT_EQ(loads->loadedFiles.size(), 3u);
}

TEST_F(DictationEngineLoading, DestroyingTheEngineAbortsRecognitionAndLeavesNothingRunning) {
    loads->holdLoads();
    engine().preloadSelectedModel();
    FakeWhisperLoader::awaitLoadsBegun(*loads, 1);
    FakeWhisperLoader::releaseOneLoad(*loads);
    auto shared = loads;
    makeEngine();  // the old engine goes; its worker finishes the held load first
    EXPECT_TRUE(shared->aborted);
    drainEvents();
}

}  // namespace
}  // namespace ravu::testing
