#pragma once

// A dictation engine over the fakes, with a real models folder and temporary folder of its own.

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>

#include "companion/voice/DictationEngine.h"
#include "companion/voice/EngineFakes.h"
#include "core/support/AtomicFile.h"
#include "core/support/LittleEndian.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/TemporaryFolder.h"

namespace ravu::testing {

// `seconds` of a 220 Hz tone at `amplitude`, as 16-bit PCM: speech as far as conditioning goes.
inline Bytes tonePcm(double seconds, int sampleRate = 16000, double amplitude = 0.3) {
    Bytes pcm;
    const auto count = static_cast<std::size_t>(seconds * sampleRate);
    for (std::size_t i = 0; i < count; ++i) {
        const double value = amplitude * std::sin(2 * M_PI * 220.0 * static_cast<double>(i) / sampleRate);
        appendLittleEndian(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767)));
    }
    return pcm;
}

inline Bytes silencePcm(std::size_t bytes) { return Bytes(bytes, 0); }

// Runs the event loop until `task` ends (at most ten seconds) and gives its result.
template <class T>
T awaitTask(QCoro::Task<T> task) {
    std::optional<T> result;
    auto keep = [](QCoro::Task<T> awaited, std::optional<T>& out) -> QCoro::Task<> { out.emplace(co_await awaited); };
    auto running = keep(std::move(task), result);
    QTimer tick;
    tick.start(5);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!result && elapsed.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!result) std::abort();  // a transcription that never ends is the fault under test
    return std::move(*result);
}

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        hub.setDefaultStatus(404);
        std::filesystem::create_directories(models / "");
        std::filesystem::create_directories(scratch / "");
        for (const WhisperModelOption option : allCases<WhisperModelOption>()) placeModel(option, "model");
    }

    // The file the store finds for `option`: "broken" fails to load.
    void placeModel(WhisperModelOption option, std::string_view content) {
        ASSERT_FALSE(writeFileAtomically(models / std::string(modelFile(option).fileName), content));
    }

    DictationEngine& engine() {
        if (!m_engine) makeEngine();
        return *m_engine;
    }

    void makeEngine(std::unique_ptr<platform::SystemSpeechAnalyzer> systemSpeech = nullptr,
                    std::unique_ptr<platform::SystemLanguageModel> systemModel = nullptr) {
        DictationEngine::Backends backends{
            .whisper = makeWhisperLoader ? makeWhisperLoader() : std::make_unique<FakeWhisperLoader>(whisper, loads),
            .modelFiles = std::make_unique<WhisperModelStore>(models.path(), hub.url("/models/")),
            .systemSpeech =
                systemSpeech ? std::move(systemSpeech) : std::make_unique<FakeSystemSpeechAnalyzer>(analyzer),
            .systemLanguageModel =
                systemModel ? std::move(systemModel) : std::make_unique<FakeSystemLanguageModel>(languageModel),
            .frontmostApplicationName = [this] { return frontmostApplication; },
            .currentLocale = "en_US",
            .temporaryFolder = scratch.path(),
        };
        auto polisherFake = std::make_unique<FakeTranscriptPolisher>();
        polisher = polisherFake.get();
        m_engine = std::make_unique<DictationEngine>(std::move(backends), std::move(polisherFake));
    }

    platform::Result<std::string> transcribe(const Bytes& pcm,
                                             DictationEngineMode mode = DictationEngineMode::localWhisper,
                                             bool smartPolish = false, std::int64_t sampleRate = 16000) {
        return awaitTask(engine().transcribe(pcm, sampleRate, mode, smartPolish));
    }

    // Runs the event loop until `done` holds, or for at most five seconds; a timer wakes the
    // loop now and then to look again.
    template <class Predicate>
    bool processUntil(Predicate done) {
        QTimer tick;
        tick.start(5);
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done() && elapsed.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return done();
    }

    // Handles what is already queued, and what that queues in turn, without waiting for more.
    void drainEvents() {
        for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
    }

    void loadSelectedModel() {
        engine().preloadSelectedModel();
        ASSERT_TRUE(processUntil([&] { return engine().loadState().kind != WhisperLoadState::Kind::loading; }));
    }

    LoopbackHttpServer hub;  // the model hub: answers 404 but for what a test serves
    TemporaryFolder models;
    TemporaryFolder scratch;
    std::shared_ptr<WhisperScript> whisper = std::make_shared<WhisperScript>();
    std::shared_ptr<SpeechAnalyzerScript> analyzer = [] {
        auto script = std::make_shared<SpeechAnalyzerScript>();
        script->available = false;
        return script;
    }();
    std::shared_ptr<LanguageModelScript> languageModel = [] {
        auto script = std::make_shared<LanguageModelScript>();
        script->availability = platform::SystemLanguageModel::Availability::deviceNotEligible;
        return script;
    }();
    std::shared_ptr<LoadScript> loads = std::make_shared<LoadScript>();
    FakeTranscriptPolisher* polisher = nullptr;
    // Set before the engine is made to recognise with another loader than the fake.
    std::function<std::unique_ptr<WhisperPipelineLoader>()> makeWhisperLoader;
    std::string frontmostApplication;

private:
    std::unique_ptr<DictationEngine> m_engine;
};

}  // namespace ravu::testing
