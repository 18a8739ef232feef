#include <gtest/gtest.h>

#include "companion/voice/EngineFixture.h"

namespace ravu::testing {
namespace {

using Availability = platform::SystemLanguageModel::Availability;
using Mode = DictationEngineMode;
using PolisherState = PolishBackend::State;

class DictationEngineStatus : public EngineFixture {
protected:
    void setPolisher(PolisherState state, std::string label, std::optional<std::int64_t> durationMs = std::nullopt,
                     std::string displayName = "Qwen3 4B") {
        engine();
        polisher->durationMs = durationMs;
        polisher->displayName = std::move(displayName);
        polisher->setState(state, std::move(label));
    }
};

TEST_F(DictationEngineStatus, StatusLabelOfEachMode) {
    struct Case {
        const char* name;
        bool systemSpeech;
        Availability systemModel;
        PolisherState polisher;
        bool loaded;
        Mode mode;
        const char* expected;
    };
    const auto notEligible = Availability::deviceNotEligible;
    const Case cases[] = {
        {"whisper idle", false, notEligible, PolisherState::notDownloaded, false, Mode::localWhisper,
         "Ready on demand"},
        {"whisper ready, no polish model", false, notEligible, PolisherState::notDownloaded, true, Mode::localWhisper,
         "Ready (openai_whisper-large-v3_turbo)"},
        {"whisper ready with the local model", false, notEligible, PolisherState::ready, true, Mode::localWhisper,
         "Ready (openai_whisper-large-v3_turbo) + Qwen3 4B LLM"},
        {"whisper idle: no suffix", false, notEligible, PolisherState::ready, false, Mode::localWhisper,
         "Ready on demand"},
        {"whisper ready with the system model", false, Availability::available, PolisherState::failed, true,
         Mode::localWhisper, "Ready (openai_whisper-large-v3_turbo) + System LLM"},
        {"appleNeural without a system analyzer", false, notEligible, PolisherState::ready, true, Mode::appleNeural,
         "Ready (openai_whisper-large-v3_turbo)"},
        {"appleNeural with a system analyzer", true, notEligible, PolisherState::ready, false, Mode::appleNeural,
         "System Speech + Qwen3 4B LLM Ready"},
        {"appleNeural with both system models", true, Availability::available, PolisherState::loading, false,
         Mode::appleNeural, "System Speech + System LLM Ready"},
        {"the hot key", false, notEligible, PolisherState::ready, true, Mode::macShortcut, "System Dictation Hotkey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        analyzer->available = c.systemSpeech;
        languageModel->availability = c.systemModel;
        makeEngine();
        polisher->currentState = c.polisher;
        if (c.loaded) loadSelectedModel();
        EXPECT_EQ(engine().statusLabel(c.mode), c.expected);
        EXPECT_EQ(engine().statusLabelText(QString::fromUtf8(rawValue(c.mode).data())).toStdString(), c.expected);
    }
}

TEST_F(DictationEngineStatus, SmartPolishStatusLabelByPolisherState) {
    struct Case {
        const char* name;
        PolisherState state;
        std::string stateLabel;
        std::optional<std::int64_t> durationMs;
        std::string displayName;
        Availability systemModel;
        std::string expected;
    };
    const Case cases[] = {
        {"ready and measured", PolisherState::ready, "Qwen2.5 1.5B Active on CPU ($0 local)", 412, "Qwen2.5 1.5B",
         Availability::deviceNotEligible, "Qwen2.5 1.5B Active on CPU ($0 local \u00b7 last 412ms)"},
        {"ready, nothing measured yet", PolisherState::ready, "Qwen2.5 1.5B Active on CPU ($0 local)", std::nullopt,
         "Qwen2.5 1.5B", Availability::deviceNotEligible, "Qwen2.5 1.5B Active on CPU ($0 local)"},
        {"downloading", PolisherState::downloading, "Downloading on-device LLM\u2026 40%", std::nullopt, "Qwen3 4B",
         Availability::available, "Downloading on-device LLM\u2026 40%"},
        {"loading", PolisherState::loading, "Loading\u2026", std::nullopt, "Qwen3 4B", Availability::available,
         "Loading\u2026"},
        {"not downloaded, no system model", PolisherState::notDownloaded, "Not downloaded", std::nullopt, "Qwen3 4B",
         Availability::deviceNotEligible, "Basic cleanup \u2014 download Qwen3 4B below ($0 local)"},
        {"failed, system model available", PolisherState::failed, "Error: x", std::nullopt, "Qwen3 4B",
         Availability::available, "System On-Device LLM Active ($0 local)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        languageModel->availability = c.systemModel;
        makeEngine();
        setPolisher(c.state, c.stateLabel, c.durationMs, c.displayName);
        EXPECT_EQ(engine().smartPolishStatusLabel(), c.expected);
    }
}

TEST_F(DictationEngineStatus, OfferOfTheSystemModelSettingsByItsAvailability) {
    struct Case {
        Availability availability;
        PolisherState polisher;
        bool expected;
    };
    const Case cases[] = {
        {Availability::appleIntelligenceNotEnabled, PolisherState::notDownloaded, true},
        {Availability::modelNotReady, PolisherState::failed, true},
        {Availability::modelNotReady, PolisherState::ready, false},
        {Availability::available, PolisherState::notDownloaded, false},
        {Availability::deviceNotEligible, PolisherState::notDownloaded, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.availability));
        languageModel->availability = c.availability;
        makeEngine();
        polisher->currentState = c.polisher;
        EXPECT_EQ(engine().canOpenAppleIntelligenceSettings(), c.expected);
    }
}

TEST_F(DictationEngineStatus, ViewsHearOfChangesOnlyWhenSomethingChanged) {
    int labels = 0;
    int loadStates = 0;
    QObject::connect(&engine(), &DictationEngine::statusLabelsChanged, &engine(), [&] { ++labels; });
    QObject::connect(&engine(), &DictationEngine::loadStateChanged, &engine(), [&] { ++loadStates; });
    setPolisher(PolisherState::ready, "ready");
    EXPECT_EQ(labels, 1);
    loadSelectedModel();
    EXPECT_EQ(loadStates, 2);         // loading, ready
    engine().preloadSelectedModel();  // ready again: the same value
    EXPECT_EQ(loadStates, 2);
    EXPECT_EQ(engine().loadStateLabel(), QStringLiteral("Ready (openai_whisper-large-v3_turbo)"));
}

}  // namespace
}  // namespace ravu::testing
