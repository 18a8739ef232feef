// The polish stage: the local language model when it is ready, else the rule pipeline, refined
// by the system's own language model where the system has one.

#include <qcoro/qcorofuture.h>
#include <unicode/utf8.h>

#include <QPointer>
#include <cstdint>
#include <utility>

#include "companion/voice/engine/DictationEngine.h"
#include "companion/voice/engine/QueueFuture.h"
#include "companion/voice/engine/SystemLanguageModelPass.h"
#include "core/audio/RavuAudioUtilities.h"
#include "core/support/UnicodeText.h"
#include "platform/Logging.h"

namespace ravu {
namespace {

// Utterances of one or two words only go through the rules. Three words may go to the local model,
// but the system model needs four.
constexpr std::size_t kWordsForLocalModel = 3;
constexpr std::size_t kWordsForSystemModel = 4;

// Counts runs of non-space characters by adding one at each change from space to word, so "add
// dictation" gives 2 despite the double space.
std::size_t wordCount(std::string_view text) {
    std::size_t count = 0;
    bool inWord = false;
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // U8_NEXT moves i past the whole code point, which is why the loop header has no
        // increment.
        U8_NEXT(text.data(), i, length, c);
        const bool space = isWhiteSpaceOrNewline(c);
        if (!space && !inWord) ++count;
        inWord = !space;
    }
    return count;
}

}  // namespace

// Tries the stages from best to plainest and falls through when one yields nothing. An empty
// result means blank input, rules that left nothing, or an engine destroyed during the wait.
QCoro::Task<std::string> DictationEngine::applySmartPolish(std::string text) {
    QPointer<DictationEngine> self(this);
    const std::string trimmed(trimmedBy(text, isWhiteSpaceOrNewline));
    if (trimmed.empty()) co_return std::string();
    const std::size_t words = wordCount(trimmed);
    if (words >= kWordsForLocalModel && m_localLLM->state() == PolishBackend::State::ready) {
        std::optional<std::string> polished = co_await m_localLLM->polish(trimmed);
        if (!self) co_return std::string();
        // An absent or empty answer is not an error: the rules below then work on the same trimmed
        // text.
        if (polished && !polished->empty()) co_return std::move(*polished);
    }
    std::string deterministic = RavuAudioUtilities::smartPolishDeterministic(trimmed);
    if (deterministic.empty()) co_return std::string();
    if (words < kWordsForSystemModel || !systemLanguageModelAvailable()) co_return deterministic;
    // The system model gets the trimmed transcript, not the rules' output, which goes along only
    // as the fallback.
    co_return co_await polishWithSystemLanguageModel(trimmed, std::move(deterministic));
}

QCoro::Task<std::string> DictationEngine::polishWithSystemLanguageModel(std::string cleaned,
                                                                        std::string deterministic) {
    platform::SystemLanguageModel* model = m_backends.systemLanguageModel.get();
    const ActiveDictationContext context = m_localLLM->captureContext();
    const std::string instructions = systemPolishInstructions(context.appName, context.customVocabulary);
    // The job copies `cleaned` because the length check after the wait needs it again. Past the
    // await only parameters and locals are used, hence no check that the engine still exists; any
    // member access added there would need one.
    const auto answering =
        runOnQueue(m_worker, [model, instructions, cleaned] { return model->respond(instructions, cleaned); });
    auto answer = co_await answering;
    if (!answer) {
        qCDebug(lcDictation, "System language model polish skipped: %s", answer.error().description.c_str());
        co_return deterministic;
    }
    std::optional<std::string> accepted = acceptedSystemPolish(answer.value(), cleaned);
    co_return accepted ? std::move(*accepted) : std::move(deterministic);
}

}  // namespace ravu
