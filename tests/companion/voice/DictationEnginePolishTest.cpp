#include <gtest/gtest.h>

#include "companion/voice/EngineFixture.h"
#include "companion/voice/PolisherFixture.h"
#include "companion/voice/engine/SystemLanguageModelPass.h"
#include "companion/voice/polish/LocalLLMPolisher.h"
#include "core/audio/RavuAudioUtilities.h"

namespace ravu::testing {
namespace {

using Availability = platform::SystemLanguageModel::Availability;
using PolisherState = PolishBackend::State;

class DictationEnginePolish : public EngineFixture {};

struct PolishCase {
    const char* name;
    std::string transcript;
    PolisherState polisherState;
    std::optional<std::string> localAnswer;
    Availability systemAvailability;
    platform::Result<std::string> systemAnswer;
    // What comes back: empty means the rule-based polish of the transcript.
    std::string expected;
    bool localAsked;
    bool systemAsked;
};

TEST_F(DictationEnginePolish, ChoosesTheLocalModelTheRulesOrTheSystemModel) {
    const std::string three = "send the file";
    const std::string four = "um send the file now";
    const std::string longAnswer(100, 'x');
    const PolishCase cases[] = {
        {"two words: rules only", "send it", PolisherState::ready, "Send it!", Availability::available,
         std::string("System."), "", false, false},
        {"three words: the ready local model", three, PolisherState::ready, "Send the file.", Availability::available,
         std::string("System."), "Send the file.", true, false},
        {"local model without an answer, three words: rules", three, PolisherState::ready, std::nullopt,
         Availability::available, std::string("System."), "", true, false},
        {"local model with an empty answer, three words: rules", three, PolisherState::ready, "",
         Availability::available, std::string("System."), "", true, false},
        {"local model not ready, three words: rules", three, PolisherState::loading, "Local.", Availability::available,
         std::string("System."), "", false, false},
        {"four words, no local model: the system model", four, PolisherState::notDownloaded, std::nullopt,
         Availability::available, std::string("Send the file now."), "Send the file now.", false, true},
        {"system answer in curly quotes", four, PolisherState::failed, std::nullopt, Availability::available,
         std::string("  \u201cSend the file now.\u201d\n"), "Send the file now.", false, true},
        {"system answer in straight quotes", four, PolisherState::failed, std::nullopt, Availability::available,
         std::string("\"Send the file now.\""), "Send the file now.", false, true},
        {"system answer too long", four, PolisherState::failed, std::nullopt, Availability::available, longAnswer, "",
         false, true},
        {"system answer only quotes", four, PolisherState::failed, std::nullopt, Availability::available,
         std::string("\u201c\u201d"), "", false, true},
        {"system model fails", four, PolisherState::failed, std::nullopt, Availability::available,
         platform::PlatformError{1, "busy"}, "", false, true},
        {"system model not enabled", four, PolisherState::failed, std::nullopt,
         Availability::appleIntelligenceNotEnabled, std::string("System."), "", false, false},
    };
    for (const PolishCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine();
        polisher->currentState = c.polisherState;
        polisher->answer = c.localAnswer;
        polisher->polished.clear();
        languageModel->availability = c.systemAvailability;
        languageModel->answer = c.systemAnswer;
        languageModel->prompts.clear();
        whisper->answers.push_back(std::vector<std::string>{c.transcript});
        const auto text = transcribe(tonePcm(1.0), DictationEngineMode::localWhisper, true);
        ASSERT_TRUE(text.ok());
        const std::string expected =
            c.expected.empty() ? RavuAudioUtilities::smartPolishDeterministic(c.transcript) : c.expected;
        EXPECT_EQ(text.value(), expected);
        EXPECT_EQ(engine().lastTranscript(), expected);
        EXPECT_EQ(polisher->polished.size(), c.localAsked ? 1u : 0u);
        EXPECT_EQ(languageModel->prompts.size(), c.systemAsked ? 1u : 0u);
        if (c.systemAsked) {
            EXPECT_EQ(languageModel->prompts[0], c.transcript);  // the cleaned text, not the rules'
        }
    }
}

TEST_F(DictationEnginePolish, SystemModelIsInstructedWithTheFrontApplicationAndTheDictionary) {
    frontmostApplication = "Mail";
    engine();
    polisher->dictionary = " Ravu, Trackpad";
    languageModel->availability = Availability::available;
    whisper->answers.push_back(std::vector<std::string>{"please send the file"});
    ASSERT_TRUE(transcribe(tonePcm(1.0), DictationEngineMode::localWhisper, true).ok());
    ASSERT_EQ(languageModel->instructions.size(), 1u);
    EXPECT_EQ(languageModel->instructions[0], systemPolishInstructions("Mail", " Ravu, Trackpad"));
}

TEST_F(DictationEnginePolish, TheReadyLocalModelAnswersForThreeWordsAndItsStatusShows) {
    PolisherFixture local;
    local.placeModel(LocalPolishModelOption::qwen25_1_5B, {.reply = {"Sent by the local model."}});
    auto model = std::make_unique<LocalLLMPolisher>(local.environment());
    LocalLLMPolisher* polisherModel = model.get();
    makeLocalModel = [&] { return std::move(model); };
    makeEngine();
    EXPECT_EQ(engine().localLLMPolisher(), polisherModel);
    ASSERT_TRUE(waitUntil([&] { return polisherModel->state().isReady(); }));
    EXPECT_EQ(engine().smartPolishStatusLabel(), "Qwen2.5 1.5B Active on CPU ($0 local)");

    whisper->answers.push_back(std::vector<std::string>{"send the file"});
    const auto text = transcribe(tonePcm(1.0), DictationEngineMode::localWhisper, true);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(), "Sent by the local model.");
    ASSERT_TRUE(polisherModel->lastPolishDurationMs());
    EXPECT_EQ(engine().smartPolishStatusLabel(), "Qwen2.5 1.5B Active on CPU ($0 local \u00b7 last " +
                                                     std::to_string(*polisherModel->lastPolishDurationMs()) + "ms)");
    EXPECT_EQ(engine().statusLabel(DictationEngineMode::localWhisper),
              "Ready (openai_whisper-large-v3_turbo) + Qwen2.5 1.5B LLM");

    whisper->answers.push_back(std::vector<std::string>{"send it"});  // two words: the rules
    const auto short_ = transcribe(tonePcm(1.0), DictationEngineMode::localWhisper, true);
    ASSERT_TRUE(short_.ok());
    EXPECT_EQ(short_.value(), RavuAudioUtilities::smartPolishDeterministic("send it"));
}

TEST(SystemLanguageModelPass, InstructionsNameTheAppTheDictionaryAndTheRules) {
    const std::string text = systemPolishInstructions("Mail", "Ravu, Trackpad");
    EXPECT_NE(text.find("on-device voice-to-text editor polishing raw spoken dictation for a Linux desktop user.\n"
                        "Active App: Mail. Personal Dictionary: Ravu, Trackpad.\nRules:\n- Resolve mid-thought"),
              std::string::npos);
    EXPECT_NE(text.find("self-corrections cleanly \u2014 keep ONLY"), std::string::npos);
    EXPECT_NE(
        text.find("(\"add dictation\" -> \"at dictation\", \"track bag\" -> \"trackpad\", \"quality keyboard\" -> "
                  "\"QWERTY keyboard\", \"rover app\" -> \"Ravu app\")."),
        std::string::npos);
    EXPECT_TRUE(text.ends_with("Output ONLY the cleaned text without surrounding quotes."));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 4);  // three around the context, four between the rules
}

TEST(SystemLanguageModelPass, LengthGuardAllowsOneAndAHalfTimesTheInputPlusSixty) {
    const std::string input(20, 'a');  // 20 × 1.55 = 31, + 60 = 91 characters allowed
    EXPECT_TRUE(acceptedSystemPolish(std::string(91, 'b'), input));
    EXPECT_FALSE(acceptedSystemPolish(std::string(92, 'b'), input));
    // Characters as readers count them: 91 accented letters of two code points each still pass.
    std::string accented;
    for (int i = 0; i < 91; ++i) accented += "e\u0301";
    EXPECT_TRUE(acceptedSystemPolish(accented, input));
}

}  // namespace
}  // namespace ravu::testing
