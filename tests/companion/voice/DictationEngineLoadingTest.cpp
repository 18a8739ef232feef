/*
 * Drives a DictationEngine through idle, downloading, loading, ready and failed, and checks the
 * state, its label and what a transcription gets back on the way. A scripted loader takes the
 * place of Whisper and a loopback HTTP server that of the download host. Both can be stopped
 * midway, the loader with holdLoads and the server with a held or stalled reply, so that the
 * states in between can be examined. A reply is queued before the step that causes its request. At
 * the end, loadedFiles and requestCount show whether a load or a download was repeated.
 */
#include <gtest/gtest.h>

#include "companion/voice/EngineFixture.h"
#include "companion/voice/models/ModelFileTransfer.h"
#include "testing/SmallDisk.h"

namespace ravu::testing {
namespace {

using Kind = WhisperLoadState::Kind;
using Mode = DictationEngineMode;

class DictationEngineLoading : public EngineFixture {
protected:
    // Collects the label at each loadStateChanged while the action runs and until the state
    // reaches the wanted kind. The connection comes before the action, so a change made
    // synchronously inside it is recorded too. An engine already in that kind meets the wait's
    // condition at once, so start from another one.
    std::vector<std::string> labelsSeen(const std::function<void()>& action, Kind until = Kind::ready) {
        std::vector<std::string> labels;
        QObject::connect(&engine(), &DictationEngine::loadStateChanged, &engine(),
                         [&] { labels.push_back(engine().loadState().label()); });
        action();
        EXPECT_TRUE(waitUntil([&] { return engine().loadState().kind == until; }));
        // The lambda writes to a local vector by reference, so it must be gone before the return.
        // With no slot named, this drops every connection of the signal whose receiver is the
        // engine itself.
        QObject::disconnect(&engine(), &DictationEngine::loadStateChanged, &engine(), nullptr);
        return labels;
    }
};

TEST_F(DictationEngineLoading, PreloadGoesFromLoadingToReadyAndReadinessFollows) {
    EXPECT_EQ(engine().loadState().label(), "Ready on demand");
    EXPECT_FALSE(engine().isEngineReady(Mode::localWhisper));
    const auto labels = labelsSeen([&] { engine().preloadSelectedModel(); });
    // The whole list is compared, so a signal sent twice with the same label would fail as well as
    // a missing one.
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
    // Lets a load started by the second preload come through before the count; the one load
    // counted is that of loadSelectedModel.
    drainEvents();
    EXPECT_EQ(loads->loadedFiles.size(), 1u);
}

TEST_F(DictationEngineLoading, ASecondPreloadCancelsTheFirstWhoseOutcomeNeverShows) {
    loads->holdLoads();
    engine().preloadSelectedModel();
    // The first load has begun and is held here, so the model change below replaces a running load
    // rather than one still queued.
    ScriptedWhisperLoader::awaitLoadsBegun(*loads, 1);
    placeModel(WhisperModelOption::baseEn, "broken");  // the replaced load would fail; nobody hears of it
    placeModel(WhisperModelOption::largeV3Turbo, "broken");
    engine().setSelectedModel(WhisperModelOption::smallEn);  // a new model starts its own load
    EXPECT_EQ(engine().loadState(), WhisperLoadState::loading("openai_whisper-small.en"));
    ScriptedWhisperLoader::releaseOneLoad(*loads);
    // The count covers all loads since the start, the replaced one included. The second begins
    // only once the first is released, so waiting for 2 before that release would not end.
    ScriptedWhisperLoader::awaitLoadsBegun(*loads, 2);
    // Delivers whatever the replaced load still had to report; the state must go on naming the new
    // model as loading.
    drainEvents();
    EXPECT_EQ(engine().loadState(), WhisperLoadState::loading("openai_whisper-small.en"));
    ScriptedWhisperLoader::releaseOneLoad(*loads);
    ASSERT_TRUE(waitUntil([&] { return engine().loadState().kind == Kind::ready; }));
    EXPECT_EQ(engine().loadState(), WhisperLoadState::ready("openai_whisper-small.en"));
}

TEST_F(DictationEngineLoading, ReadinessOfEachModeByLoadState) {
    struct Case {
        const char* name;
        bool systemSpeech;
        const char* modelContent;  // "" leaves the model idle
        bool localWhisper, appleNeural, macShortcut;
    };
    // Whisper's state decides localWhisper alone. appleNeural is ready with either a system
    // analyzer or a loaded Whisper model: idle with an analyzer gives false, true, true.
    // macShortcut needs neither and is ready in all four rows.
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
        // A new engine for each row, made after the analyzer and the file are set, so no load
        // state carries over from the row before.
        makeEngine();
        if (*c.modelContent) loadSelectedModel();
        EXPECT_EQ(engine().isEngineReady(Mode::localWhisper), c.localWhisper);
        EXPECT_EQ(engine().isEngineReady(Mode::appleNeural), c.appleNeural);
        EXPECT_EQ(engine().isEngineReady(Mode::macShortcut), c.macShortcut);
    }
    loads->holdLoads();
    engine().preloadSelectedModel();
    // The analyzer of the last row is still available here, so only localWhisper can show that a
    // load in progress does not count as ready.
    EXPECT_FALSE(engine().isEngineReady(Mode::localWhisper));  // while loading
    ScriptedWhisperLoader::releaseOneLoad(*loads);
}

TEST_F(DictationEngineLoading, ADamagedFileIsDroppedAndTheNextUtteranceStartsItsDownloadWithoutWaiting) {
    placeModel(WhisperModelOption::largeV3Turbo, "broken");
    loadSelectedModel();
    EXPECT_EQ(engine().loadState().label(), "Error: Could not load Whisper model ggml-large-v3-turbo.bin");
    // With the damaged file gone, the next utterance finds no model and has to download one
    // instead of failing on the same file again.
    EXPECT_FALSE(std::filesystem::exists(models / "ggml-large-v3-turbo.bin"));

    // The body starts with lmgg, which is ggml's magic number 0x67676d6c as it lies in a
    // little-endian file. The reply is held until release, so the utterance below is told 0%.
    hub.pushReply({.behaviour = LoopbackHttpServer::Behaviour::hold, .body = "lmgg and the rest of a good model"});
    const auto whileDownloading = transcribe(tonePcm(1.0));
    ASSERT_FALSE(whileDownloading.ok());
    // EAGAIN marks a passing condition: the same utterance can succeed later, as it does once the
    // download is released.
    EXPECT_EQ(whileDownloading.error().code, EAGAIN);
    EXPECT_EQ(whileDownloading.error().description, "Downloading the speech model (0%). Try again when it is ready.");
    ASSERT_TRUE(waitUntil([&] { return hub.requestCount() == 1; }));
    EXPECT_EQ(hub.waitForRequest(0).path, "/models/ggml-large-v3-turbo.bin");
    hub.release(200);
    ASSERT_TRUE(waitUntil([&] { return engine().loadState().isReady(); }));
    const auto text = transcribe(tonePcm(1.0));
    ASSERT_TRUE(text.ok()) << text.error().description;
    EXPECT_EQ(text.value(), "hello world");
    EXPECT_EQ(hub.requestCount(), 1u);
    // One load of the broken file and one of the downloaded file; the last transcription found the
    // model ready.
    EXPECT_EQ(loads->loadedFiles.size(), 2u);
}

TEST_F(DictationEngineLoading, ALoadThatFailsForAnotherReasonKeepsTheFileAndIsNotRepeatedUntilTheFileChanges) {
    placeModel(WhisperModelOption::largeV3Turbo, "too big");
    loadSelectedModel();
    EXPECT_EQ(engine().loadState().label(), "Error: Out of memory for the model");
    // Unlike a damaged file, one that fails for lack of memory may be good, so it stays on disk
    // and nothing is downloaded in its place.
    EXPECT_EQ(readWholeFile(models / "ggml-large-v3-turbo.bin"), "too big");
    // Both utterances get the remembered error. The loader is not asked again, which the count of
    // 1 below confirms.
    for (int utterance = 0; utterance < 2; ++utterance) {
        const auto text = transcribe(tonePcm(1.0));
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error().description, "Out of memory for the model");
    }
    engine().preloadSelectedModel();  // "Prewarm" does not try the same file again either
    ASSERT_TRUE(waitUntil([&] { return engine().loadState().kind == Kind::failed; }));
    EXPECT_EQ(loads->loadedFiles.size(), 1u);
    EXPECT_EQ(hub.requestCount(), 0u);

    // The content goes from 7 bytes to 5, so the file no longer matches the one that failed and
    // the next utterance loads it without a preload.
    placeModel(WhisperModelOption::largeV3Turbo, "model");  // replaced: a new size and time
    const auto text = transcribe(tonePcm(1.0));
    ASSERT_TRUE(text.ok()) << text.error().description;
    EXPECT_EQ(loads->loadedFiles.size(), 2u);
}

TEST_F(DictationEngineLoading, AMissingModelDownloadsWithProgressInTheLabelAndStopsWithTheEngine) {
    std::filesystem::remove(models / "ggml-small.en.bin");
    const std::string body = "lmgg" + std::string(2'000'000, 'w');
    // The server sends 2,000,004 bytes, announces 4,000,008 and then stalls, so the share
    // downloaded can reach 50% but never pass it and the load cannot finish.
    hub.pushReply({.behaviour = LoopbackHttpServer::Behaviour::stall, .body = body, .contentLength = 2 * body.size()});
    engine().setSelectedModel(WhisperModelOption::smallEn);
    ASSERT_TRUE(waitUntil([&] { return engine().loadState().downloadPercent.has_value(); }));
    const int percent = *engine().loadState().downloadPercent;
    EXPECT_LE(percent, 50);
    EXPECT_EQ(engine().loadState().label(), "Loading openai_whisper-small.en\u2026 " + std::to_string(percent) + "%");
    const auto text = transcribe(tonePcm(1.0));  // told at once, with the share downloaded
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().description,
              "Downloading the speech model (" + std::to_string(percent) + "%). Try again when it is ready.");
    makeEngine();  // the old engine takes its download down with it
    // The server sees the connection close, so the transfer ended with its engine. Neither the
    // model nor its partial file may remain, or a later start could take an incomplete file for a
    // model.
    EXPECT_TRUE(hub.waitForHangUp());
    EXPECT_TRUE(std::filesystem::is_empty(models.path()) || !std::filesystem::exists(models / "ggml-small.en.bin"));
    EXPECT_FALSE(std::filesystem::exists(partialDownloadPath(models / "ggml-small.en.bin")));
    EXPECT_TRUE(loads->loadedFiles.empty());
}

TEST_F(DictationEngineLoading, DownloadFailuresFailTheLoadAndLeaveNoFile) {
    struct Case {
        const char* name;
        LoopbackHttpServer::Reply reply;
        // Null where only the failure itself is checked and not its wording, as for a connection
        // that was hung up.
        const char* label;
    };
    const Case cases[] = {
        {"not found", {.status = 404}, "Error: Download failed (HTTP 404)"},
        {"not a ggml model",
         {.body = "GGUF is another format"},
         "Error: The downloaded file is not a ggml Whisper model"},
        {"hung up", {.behaviour = LoopbackHttpServer::Behaviour::hangUp}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the file and with a new engine, each case has to download for itself and cannot
        // show the failure of the case before.
        std::filesystem::remove(models / "ggml-large-v3-turbo.bin");
        makeEngine();
        hub.pushReply(c.reply);
        engine().preloadSelectedModel();
        ASSERT_TRUE(waitUntil([&] { return engine().loadState().kind == Kind::failed; }));
        if (c.label != nullptr) {
            EXPECT_EQ(engine().loadState().label(), c.label);
        }
        EXPECT_FALSE(std::filesystem::exists(models / "ggml-large-v3-turbo.bin"));
        // The loader is never reached: the content is checked after the download, so a GGUF body
        // is refused before anything tries to load it.
        EXPECT_TRUE(loads->loadedFiles.empty());
    }
}

TEST_F(DictationEngineLoading, ADownloadThatCannotFitTheDiskIsRefusedBeforeItStarts) {
    // 1 << 20 is 1,048,576 bytes, which the refusal below reports as 1.0 MB.
    const SmallDisk disk(models.path(), 1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "needs root for a small disk of its own";
    // Set before the model is chosen, because choosing it is what starts the download and with it
    // the check for space.
    freeSpace = freeDiskBytes;
    std::filesystem::remove(models / "ggml-base.en.bin");
    engine().setSelectedModel(WhisperModelOption::baseEn);
    ASSERT_TRUE(waitUntil([&] { return engine().loadState().kind == Kind::failed; }));
    const std::string refusal =
        "Not enough free disk space for the download: it needs 416.4 MB, and 1.0 MB are free in " +
        models.path().string() + ".";
    EXPECT_EQ(engine().loadState(), WhisperLoadState::failed(refusal));
    const auto text = transcribe(tonePcm(1.0));  // the utterance hears why, not that it downloads
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().description, refusal);
    // Still zero after the utterance: neither the choice of the model nor the transcription
    // contacted the server.
    EXPECT_EQ(hub.requestCount(), 0u);
}

TEST_F(DictationEngineLoading, TranscriptionsDuringADownloadAreToldAtOnceAndShareIt) {
    std::filesystem::remove(models / "ggml-large-v3-turbo.bin");
    // One reply serves both utterances: the second joins the download in progress instead of
    // sending a request of its own.
    hub.pushReply({.behaviour = LoopbackHttpServer::Behaviour::hold, .body = "lmgg model"});
    for (int utterance = 0; utterance < 2; ++utterance) {
        const auto text = transcribe(tonePcm(1.0));
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error().code, EAGAIN);
    }
    EXPECT_TRUE(transcribe(tonePcm(0.04)).ok()) << "what holds no speech needs no model";
    ASSERT_TRUE(waitUntil([&] { return hub.requestCount() == 1; }));
    hub.release(200);
    ASSERT_TRUE(waitUntil([&] { return engine().loadState().isReady(); }));
    EXPECT_TRUE(transcribe(tonePcm(1.0)).ok());
    EXPECT_EQ(hub.requestCount(), 1u);
    EXPECT_EQ(loads->loadedFiles.size(), 1u);
}

TEST_F(DictationEngineLoading, TranscriptionOnDemandLoadsAndWaitsForTheModel) {
    // The model file is on disk but not loaded. A load is waited for, where a download would
    // return EAGAIN at once.
    const auto text = transcribe(tonePcm(1.0));
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(), "hello world");
    EXPECT_EQ(engine().loadState(), WhisperLoadState::ready("openai_whisper-large-v3_turbo"));
}

TEST_F(DictationEngineLoading, ATranscriptionWaitingOnAReplacedLoadUsesTheReplacement) {
    loads->holdLoads();
    engine().preloadSelectedModel();
    ScriptedWhisperLoader::awaitLoadsBegun(*loads, 1);
    auto pending = engine().transcribe(tonePcm(1.0), 16000, Mode::localWhisper, false);
    // Lets the transcription get as far as waiting on the held load before the model is changed
    // under it.
    drainEvents();
    engine().setSelectedModel(WhisperModelOption::baseEn);
    // The replaced load has to finish before the replacement begins, so the releases alternate
    // with the wait for the second load.
    ScriptedWhisperLoader::releaseOneLoad(*loads);
    ScriptedWhisperLoader::awaitLoadsBegun(*loads, 2);
    ScriptedWhisperLoader::releaseOneLoad(*loads);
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
    // An unknown identifier is ignored: the selection stays as it was and no change is signalled.
    engine().setSelectedModelIdentifier(QStringLiteral("not-a-model"));
    EXPECT_EQ(engine().selectedModel(), WhisperModelOption::largeV3Turbo);
    loads->holdLoads();  // the new model's load waits for the test, so its loading state shows
    engine().setSelectedModelIdentifier(QStringLiteral("openai_whisper-small.en"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(engine().loadState(), WhisperLoadState::loading("openai_whisper-small.en"));
    ScriptedWhisperLoader::releaseOneLoad(*loads);
    ASSERT_TRUE(waitUntil([&] { return engine().loadState().kind == Kind::ready; }));
    EXPECT_EQ(engine().loadState(), WhisperLoadState::ready("openai_whisper-small.en"));
    // Back to the first model: loaded again, the engine holds one pipeline at a time.
    engine().setSelectedModel(WhisperModelOption::largeV3Turbo);
    EXPECT_EQ(engine().loadState(), WhisperLoadState::loading("openai_whisper-large-v3_turbo"));
    // The hold set above still applies, so this load needs its own release too.
    ScriptedWhisperLoader::releaseOneLoad(*loads);
    ASSERT_TRUE(waitUntil([&] { return engine().loadState().kind == Kind::ready; }));
    EXPECT_EQ(engine().loadState(), WhisperLoadState::ready("openai_whisper-large-v3_turbo"));
    // Large, small.en, then large again: three loads, as returning to a model does not find it
    // kept.
    EXPECT_EQ(loads->loadedFiles.size(), 3u);
}

TEST_F(DictationEngineLoading, DestroyingTheEngineAbortsRecognitionAndLeavesNothingRunning) {
    loads->holdLoads();
    engine().preloadSelectedModel();
    ScriptedWhisperLoader::awaitLoadsBegun(*loads, 1);
    // Released before the engine is replaced: its destruction waits for the worker, which could
    // not finish a load that is still held.
    ScriptedWhisperLoader::releaseOneLoad(*loads);
    // Keeps the old engine's record within reach, whatever makeEngine does with loads.
    auto shared = loads;
    makeEngine();  // the old engine goes; its worker finishes the held load first
    EXPECT_TRUE(shared->aborted);
    // Runs what is still queued after the old engine is gone, so a late callback into it would
    // show up here.
    drainEvents();
}

}  // namespace
}  // namespace ravu::testing
